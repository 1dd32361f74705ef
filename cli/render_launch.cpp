#include "cli/render_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "args/command_line.h"
#include "cli/render_request.h"
#include "text/printable.h"

extern char** environ;

namespace {

constexpr double kDefaultTimeout = 60;
constexpr double kGrace = 2;  // seconds between asking a late helper to end and killing it

// Installed, the helper is in libexec beside bin; in the build folder, beside ovix-cli.
std::string FindHelper() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(length));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate : {dir + OVIX_RENDER_HELPER_FROM_BIN, dir + "ovix-render"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return dir + OVIX_RENDER_HELPER_FROM_BIN;
}

// The environment for the helper: ours, with the audit module beside the helper added to
// LD_AUDIT when it is there (it spares the helper a page fault per page that the dynamic
// linker relocates in Mesa's libraries; see render/prefault_audit.cpp), and our process id, so
// that the helper can tell when it has outlived us.
std::vector<std::string> HelperEnvironment(const std::string& helper) {
    std::vector<std::string> environment;
    std::string audit = helper.substr(0, helper.rfind('/') + 1) + "ovix-prefault.so";
    if (::access(audit.c_str(), R_OK) != 0) audit.clear();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (text.starts_with("OVIX_RENDER_PARENT=")) continue;
        if (!audit.empty() && text.starts_with("LD_AUDIT=")) {
            if (text.size() > 9) audit = std::string(text.substr(9)) + ":" + audit;
            continue;
        }
        environment.emplace_back(text);
    }
    if (!audit.empty()) environment.push_back("LD_AUDIT=" + audit);
    environment.push_back("OVIX_RENDER_PARENT=" + std::to_string(::getpid()));
    return environment;
}

// Takes --timeout S (or --timeout=S) out of the arguments: the deadline is ours, not the
// helper's. Empty, or what is wrong with it.
std::string TakeTimeout(std::vector<char*>& args, double& seconds) {
    const CCommandLine line = ReadCommandLine(static_cast<int>(args.size()), args.data());
    for (const CArgument& argument : line.arguments) {
        if (argument.option == nullptr || argument.option->name != "--timeout") continue;
        const std::string_view value = argument.value;
        double number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || !(number > 0) ||
            number > 1e6) {
            return "--timeout: expected a number of seconds, more than 0, got '" + Printable(value) + "'";
        }
        seconds = number;
        const auto first = args.begin() + argument.index;
        args.erase(first, first + argument.count);
        break;  // given once: the reader refuses it twice
    }
    return {};
}

// What the helper gets of the signals sent to us. Those that end a process end us too, once
// the helper has gone; a stop stops both; the others it gets and we ignore.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU};
constexpr int kStopping[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kPassed[] = {SIGCONT, SIGWINCH};

bool IsEnding(int signal) {
    for (const int s : kEnding) {
        if (s == signal) return true;
    }
    return false;
}

bool IsStopping(int signal) {
    for (const int s : kStopping) {
        if (s == signal) return true;
    }
    return false;
}

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int RunRenderHelper(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    double timeout = kDefaultTimeout;
    if (const std::string problem = TakeTimeout(args, timeout); !problem.empty()) {
        std::fprintf(stderr, "ovix-cli: %s\n", problem.c_str());
        return 2;
    }
    const std::string helper = FindHelper();
    std::string name = "ovix-render";
    args[0] = name.data();
    args.push_back(nullptr);
    std::vector<std::string> environment = HelperEnvironment(helper);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Every signal we pass on is taken here, synchronously, from the moment before the helper
    // exists: none can end us in between and leave it behind.
    sigset_t watched, before;
    sigemptyset(&watched);
    for (const int s : kEnding) sigaddset(&watched, s);
    for (const int s : kStopping) sigaddset(&watched, s);
    for (const int s : kPassed) sigaddset(&watched, s);
    sigset_t defaults = watched;
    sigaddset(&watched, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &watched, &before);

    // The helper leads a process group of its own, so that it and anything it starts can be
    // ended together; the terminal's signals reach it through us.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t child = 0;
    const int failed = ::posix_spawn(&child, helper.c_str(), nullptr, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        std::fprintf(stderr, "ovix-cli: --render: cannot run %s: %s\n", Printable(helper).c_str(), std::strerror(failed));
        return 2;
    }

    const double deadline = Now() + timeout;
    int ending = 0;  // the signal that ends us once the helper has gone
    bool late = false;
    bool killed = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            std::fprintf(stderr, "ovix-cli: --render: lost the renderer: %s\n", std::strerror(errno));
            ::kill(-child, SIGKILL);
            return 2;
        }
        // At the deadline the helper is asked to end (it removes what it was writing), and a
        // moment later it and its group are killed.
        const double left = deadline - Now();
        if (left <= 0 && !late) {
            late = true;
            ::kill(-child, SIGTERM);
            continue;
        }
        if (late && !killed && left <= -kGrace) {
            killed = true;
            ::kill(-child, SIGKILL);
            continue;
        }
        timespec wait{};
        const double slice = late ? (killed ? 1.0 : std::max(0.01, left + kGrace)) : left;
        wait.tv_sec = static_cast<time_t>(slice);
        wait.tv_nsec = static_cast<long>((slice - std::floor(slice)) * 1e9);
        siginfo_t info{};
        const int signal = ::sigtimedwait(&watched, &info, &wait);
        if (signal <= 0 || signal == SIGCHLD) continue;
        if (IsStopping(signal)) {
            ::kill(-child, SIGSTOP);
            ::raise(SIGSTOP);  // SIGCONT, when it comes, is passed on like the others
            continue;
        }
        ::kill(-child, signal);
        if (IsEnding(signal) && ending == 0) ending = signal;
    }
    // Whatever the helper left in its group goes with it.
    ::kill(-child, SIGKILL);

    if (ending != 0) {
        // Ended by a signal, as the shell expects of a program it interrupted.
        std::fflush(nullptr);
        ::signal(ending, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, ending);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(ending);
        return 128 + ending;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (late) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout);
        std::fprintf(stderr, "ovix-cli: --render: the renderer did not finish within %s s (--timeout); stopped\n",
                     seconds);
        return 2;
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "ovix-cli: --render: the renderer crashed (%s)\n", strsignal(WTERMSIG(status)));
        return 2;
    }
    return WEXITSTATUS(status);
}
