// ovix's own command line, read before anything else starts: --help and --version answer and
// end without a display or a window; Qt's options pass on to Qt; anything else is refused.
#pragma once

#include <string>

// The exit status when the command line was answered or refused, or -1 to go on and start.
int AnswerCommandLine(int argc, char* argv[]);
// The scene file the command line named (ovix FILE), for the Preview to show; empty for none.
const std::string& CommandLineScene();
