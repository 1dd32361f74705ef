// A program the test starts, with its own changes to the environment, and ends by its process
// id when the object goes (SIGTERM, then SIGKILL) unless it has ended already.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// "NAME=value" sets a variable for the child, a bare "NAME" removes it.
using EnvChanges = std::vector<std::string>;

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // argv[0] is looked up on PATH. Standard input, output and error go to /dev/null, apart
    // from keepFd, which the child inherits as it is, and output to outFd/errFd when given.
    bool Start(const std::vector<std::string>& argv, const EnvChanges& env = {}, int keepFd = -1, int outFd = -1,
               int errFd = -1);
    // The exit status once it ends within timeoutMs; -1 if it did not, or died of a signal.
    int WaitForExit(int timeoutMs);
    void Stop();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

struct RunResult {
    int status = -1;  // -1: did not end in time (it was killed), or died of a signal
    std::string out;
    std::string err;
};

// Runs a program to its end, at most timeoutMs, with input on its standard input.
RunResult RunToEnd(const std::vector<std::string>& argv, const EnvChanges& env, int timeoutMs,
                   const std::string& input = {});

// Polls condition every 50 ms until it holds or timeoutMs has passed; returns whether it held.
template <typename Condition>
bool WaitUntil(int timeoutMs, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
