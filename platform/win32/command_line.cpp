#include "platform/command_line.h"

// The Windows build opens no scene: its Preview is the Linux build's.
int AnswerCommandLine(int, char*[]) { return -1; }

const std::string& CommandLineScene() {
    static const std::string none;
    return none;
}
