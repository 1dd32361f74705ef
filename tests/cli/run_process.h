// Runs a program with given arguments and standard input, collecting its output, exit status
// and (RunMeasured) peak memory. Pipes are served with poll so large inputs and outputs cannot deadlock.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;        // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
    long maxRssKiB = 0;     // filled by RunMeasured only
};

// Starts program with its standard streams on pipes; sets the parent's ends (input to write,
// output and errors to read) and returns the child's pid, or -1. A report descriptor, when given,
// is the child's descriptor 3; a child in a group of its own can be ended with what it started.
inline pid_t SpawnWithPipes(const std::string& program, const std::vector<std::string>& args, int& toIn,
                            int& fromOut, int& fromErr, int report = -1, bool ownGroup = false) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return -1;
    // posix_spawn, not fork: a copy of a big test process is not made for each child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (report >= 0) posix_spawn_file_actions_adddup2(&actions, report, 3);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    if (report >= 0 && report != 3) posix_spawn_file_actions_addclose(&actions, report);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return -1;
    }
    // A child that stops reading must fail the test, not kill it.
    signal(SIGPIPE, SIG_IGN);
    toIn = in[1];
    fromOut = out[0];
    fromErr = err[0];
    return pid;
}

// Feeds input to a started child and collects its output until it closes both streams, or
// until it goes 30 s without a word; then a child still holding them is ended (with its whole
// group when it has one of its own). Returns the exit status as ProcessResult keeps it.
inline ProcessResult ServeAndWait(pid_t pid, int inFd, int outFd, int errFd, const std::string& input,
                                  bool ownGroup) {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
    ProcessResult result;
    std::size_t written = 0;
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (!outOpen) fds[0].fd = -1;
        if (!errOpen) fds[1].fd = -1;
        if (poll(fds, 3, 30000) <= 0) break;  // a hung child fails the test instead of the run
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outFd);
    close(errFd);
    if (outOpen || errOpen) kill(ownGroup ? -pid : pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input = {}) {
    int inFd, outFd, errFd;
    const pid_t pid = SpawnWithPipes(program, args, inFd, outFd, errFd);
    if (pid < 0) return {};
    return ServeAndWait(pid, inFd, outFd, errFd, input, false);
}

#ifdef OVIX_PEAK_MEMORY
// RunProcess, and the program's own peak resident memory: it is started by the small
// peak_memory helper, since a child of this process would count this process's pages too.
inline ProcessResult RunMeasured(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input = {}) {
    int report[2];
    if (pipe(report) != 0) return {};
    std::vector<std::string> helperArgs = {"3", program};
    helperArgs.insert(helperArgs.end(), args.begin(), args.end());
    int inFd, outFd, errFd;
    const pid_t pid = SpawnWithPipes(OVIX_PEAK_MEMORY, helperArgs, inFd, outFd, errFd, report[1], true);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return {};
    }
    ProcessResult result = ServeAndWait(pid, inFd, outFd, errFd, input, true);
    char text[32] = {};
    if (read(report[0], text, sizeof text - 1) > 0) result.maxRssKiB = std::atol(text);
    close(report[0]);
    return result;
}
#endif

// A program kept running with its standard streams on pipes, for talking to it line by line.
// A usage error: its one line, then where to find the help, and not the whole help.
inline void ExpectUsageError(const std::string& err) {
    const std::string tryHelp = "Try 'ovix-cli --help' for more information.\n";
    EXPECT_EQ(err.rfind("ovix-cli: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n') + 1 + tryHelp.size(), err.size()) << err;
    EXPECT_TRUE(err.ends_with(tryHelp)) << err;
}

class CoProcess {
public:
    CoProcess(const std::string& program, const std::vector<std::string>& args) {
        pid_ = SpawnWithPipes(program, args, in_, out_, err_);
    }
    ~CoProcess() {
        CloseInput();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    bool Write(const std::string& text) {
        return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // One line from its stdout (or stderr), line break included, or what came before the
    // timeout ran out.
    std::string ReadLine(int timeoutMs, bool fromErrors = false) {
        const int fd = fromErrors ? err_ : out_;
        std::string line;
        char c;
        while (line.empty() || line.back() != '\n') {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(fd, &c, 1) != 1) break;
            line += c;
        }
        return line;
    }
    void CloseInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    // Exit status after the input is closed, -1 when it did not exit normally.
    int Wait() {
        CloseInput();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};
