#include "cli/output.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t stopSignal = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool caught[3] = {};  // set before any handler is installed, only read after

// A file to remove when a second signal ends the program; only changed with the signals held.
char removeOnEnd[4096];
volatile std::sig_atomic_t haveRemoveOnEnd = 0;

void OnStopSignal(int signal);

// Our handler, or the default, for the signals we catch.
void Catch(bool ours) {
    struct sigaction action {};
    action.sa_handler = ours ? OnStopSignal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, and the loops look
    for (int i = 0; i < 3; ++i) {
        if (caught[i]) sigaction(kStopSignals[i], &action, nullptr);
    }
}

void OnStopSignal(int signal) {
    if (stopSignal == 0) {
        stopSignal = signal;
        // Back to the default, so that the next one ends the program at once; unless a file must
        // be removed first.
        if (!haveRemoveOnEnd) Catch(false);
        return;
    }
    if (haveRemoveOnEnd) ::unlink(removeOnEnd);
    Catch(false);
    ::raise(signal);  // delivered, by the default, once this handler returns
}

// Returns false, with errno set, at a failed write. A descriptor left non-blocking by whoever
// started us is waited on rather than spun on. At a stop signal, when midLine is given, what is
// left of a line already begun is written and nothing after it.
bool WriteAll(int fd, std::string_view text, bool* midLine) {
    while (!text.empty()) {
        if (midLine != nullptr && stopSignal != 0) {
            if (!*midLine) return true;
            const std::size_t end = text.find('\n');
            if (end != std::string_view::npos) text = text.substr(0, end + 1);
        }
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put > 0) {
            if (midLine != nullptr) *midLine = text[static_cast<std::size_t>(put) - 1] != '\n';
            text.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (put < 0 && errno != EINTR) {
            return false;  // EPIPE with SIGPIPE ignored, ENOSPC, EIO...
        }
    }
    return true;
}

}  // namespace

bool COutput::Flush() {
    if (error_ == 0 && !WriteAll(STDOUT_FILENO, pending, &midLine_)) error_ = errno;
    pending.clear();
    return !Failed();
}

bool COutput::Failed() const { return error_ != 0 || stopSignal != 0; }

void COutput::ReportFailure() const {
    if (error_ != 0) ErrorMessage("ovix-cli: cannot write the output: %s\n", std::strerror(error_));
}

void ErrorMessage(const char* format, ...) {
    char small[512];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    std::string text;
    if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
    }
    va_end(again);
    WriteAll(STDERR_FILENO, text, nullptr);  // nowhere to report a failure to write errors
}

void CatchStopSignals() {
    for (int i = 0; i < 3; ++i) {
        struct sigaction old {};
        // One ignored at the start (nohup, a background job) stays ignored.
        if (sigaction(kStopSignals[i], nullptr, &old) == 0 && old.sa_handler != SIG_IGN) caught[i] = true;
    }
    Catch(true);
}

int StopSignal() { return stopSignal; }

void HoldStopSignals(bool held) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    ::pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool RemoveOnSecondSignal(const char* path) {
    haveRemoveOnEnd = 0;
    const std::size_t length = path ? std::strlen(path) : 0;
    if (path != nullptr && length < sizeof removeOnEnd) {
        std::memcpy(removeOnEnd, path, length + 1);
        haveRemoveOnEnd = 1;
    }
    // After the first signal the handler stays only while there is a file to remove.
    if (stopSignal != 0) Catch(haveRemoveOnEnd != 0);
    return path == nullptr || haveRemoveOnEnd;
}
