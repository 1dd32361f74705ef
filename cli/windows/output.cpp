// Standard output and the stop signals in the Windows build: the same writer as on Linux, with
// the streams in binary mode, so that the bytes are the Linux build's (no CR before each LF, none
// taken out of the input). Windows has no SIGHUP, no signal masks and no non-blocking pipes.
#include "cli/output.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

const bool binaryStreams = [] {
    for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
    return true;
}();

void OnStopSignal(int signal) {
    // The next one ends the program at once, by the default.
    if (stopSignal == 0) stopSignal = signal;
    std::signal(signal, SIG_DFL);
}

bool WriteAll(int fd, std::string_view text, bool* midLine) {
    while (!text.empty()) {
        if (midLine != nullptr && stopSignal != 0) {
            if (!*midLine) return true;
            const std::size_t end = text.find('\n');
            if (end != std::string_view::npos) text = text.substr(0, end + 1);
        }
        const unsigned chunk = text.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(text.size());
        const int put = ::_write(fd, text.data(), chunk);
        if (put > 0) {
            if (midLine != nullptr) *midLine = text[static_cast<std::size_t>(put) - 1] != '\n';
            text.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool COutput::Flush() {
    if (error_ == 0 && !WriteAll(1, pending, &midLine_)) error_ = errno;
    pending.clear();
    return !Failed();
}

bool COutput::Failed() const { return error_ != 0 || stopSignal != 0; }

void COutput::ReportFailure() const {
    if (error_ != 0) ErrorMessage("ovix-cli: cannot write the output: %s\n", std::strerror(error_));
}

void ErrorMessage(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        WriteAll(2, text, nullptr);  // nowhere to report a failure to write errors
    }
    va_end(again);
}

void CatchStopSignals() {
    (void)binaryStreams;
    for (const int signal : {SIGINT, SIGTERM}) {
        // One ignored at the start stays ignored.
        if (std::signal(signal, OnStopSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
}

int StopSignal() { return stopSignal; }

// Nothing to hold: the Windows build edits no files.
void HoldStopSignals(bool) {}

bool RemoveOnSecondSignal(const char*) { return true; }
