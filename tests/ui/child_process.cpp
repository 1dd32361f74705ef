/*
 * Starts programs in forked children, which apply environment changes and redirect their standard
 * streams before execvp, and collects their exit status. ChildProcess keeps one pid: Start sets
 * it, WaitForExit polls waitpid through WaitUntil and resets it to -1 once the child is reaped,
 * and Stop sends SIGTERM, waits, then SIGKILL. A reaped child is therefore never signalled again.
 * RunToEnd runs a program through three close-on-exec pipes, feeds it its input, and reads its
 * output and error until it has ended and both streams are done, or until the deadline.
 */
#include "tests/ui/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child, before exec: the environment changes, then the standard streams.
void Prepare(const EnvChanges& env, int inFd, int keepFd, int outFd, int errFd) {
    // The changes are applied in order, so a later entry for the same name wins.
    for (const std::string& change : env) {
        const auto equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
    const int null = open("/dev/null", O_RDWR);
    // A negative descriptor means /dev/null. dup2 leaves the new descriptor without close-on-exec,
    // so the streams survive execvp even when they come from O_CLOEXEC pipes.
    dup2(inFd >= 0 ? inFd : null, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    dup2(errFd >= 0 ? errFd : null, STDERR_FILENO);
    // Clearing FD_CLOEXEC lets keepFd cross execvp under its own number.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
}

std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    // execvp needs the closing null pointer. The pointers point into argv's strings and stay valid
    // only while those strings live.
    pointers.push_back(nullptr);
    return pointers;
}

// A child killed by a signal gives -1, the same value callers use for a timeout.
int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const EnvChanges& env, int keepFd, int outFd,
                         int errFd) {
    std::vector<char*> pointers = Argv(argv);
    m_pid = fork();
    if (m_pid == 0) {
        Prepare(env, -1, keepFd, outFd, errFd);
        execvp(pointers[0], pointers.data());
        // Reached only when execvp failed. _exit skips the atexit handlers and the stdio buffers
        // that the child copied from the parent.
        _exit(127);
    }
    return m_pid > 0;
}

int ChildProcess::WaitForExit(int timeoutMs) {
    if (m_pid <= 0) return -1;
    int status = 0;
    const bool ended = WaitUntil(timeoutMs, [&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (!ended) return -1;
    // Marks the child as reaped, so Stop and the destructor send it nothing more.
    m_pid = -1;
    return StatusOf(status);
}

void ChildProcess::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // A child that ended by a signal also makes WaitForExit return -1, but by then m_pid is -1.
    // SIGKILL therefore goes only to a child still running.
    if (WaitForExit(5000) == -1 && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

RunResult RunToEnd(const std::vector<std::string>& argv, const EnvChanges& env, int timeoutMs,
                   const std::string& input) {
    RunResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    std::vector<char*> pointers = Argv(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        Prepare(env, in[0], -1, out[1], err[1]);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // SIGPIPE is ignored, so a write to a program that has closed its input fails with an error
    // instead of ending the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // the program may not read its input; its exit status tells
    }
    // Closing the write end gives the program the end of its input.
    close(in[1]);

    // Reads until the program ends; a program that forks a helper holding its output (xclip -i
    // does) ends before its output closes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool ended = false;
    bool open[2] = {true, true};
    const int fds[2] = {out[0], err[0]};
    while (!ended || open[0] || open[1]) {
        // Reaps without blocking. Once the child is reaped, status holds how it ended.
        if (!ended) ended = waitpid(pid, &status, WNOHANG) == pid;
        if (std::chrono::steady_clock::now() >= deadline) break;
        pollfd polled[2] = {{open[0] ? fds[0] : -1, POLLIN, 0}, {open[1] ? fds[1] : -1, POLLIN, 0}};
        // poll skips an entry whose descriptor is -1, so a closed stream is no longer watched.
        const int ready = poll(polled, 2, 50);
        // Nothing arrived for 50 ms after the program ended, so a stream still open is held by
        // another process, and reading stops.
        if (ready == 0 && ended) break;
        for (int i = 0; i < 2; ++i) {
            if (polled[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i], buffer, sizeof buffer);
            // End of file, or an error, takes that stream out of the loop.
            if (got <= 0) {
                open[i] = false;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            }
        }
    }
    close(out[0]);
    close(err[0]);
    // The deadline passed before the program ended: it is killed and reaped, and the output read
    // so far comes back with status -1.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return result;
    }
    result.status = StatusOf(status);
    return result;
}
