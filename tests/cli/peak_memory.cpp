// peak_memory FD PROGRAM ARGS...: runs PROGRAM with this process's standard streams, writes its
// peak resident memory in KiB to descriptor FD, and ends as it ended.
//
// Linux counts into a child's peak the resident memory of the process it was started from: at
// exec the old address space's high-water mark is kept, with fork and posix_spawn alike. A big
// test process therefore cannot measure its children itself; this small one starts them instead.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory FD PROGRAM [ARGS...]\n");
        return 127;
    }
    const int report = std::atoi(argv[1]);
    pid_t pid;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 127;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return 127;
    }
    const std::string line = std::to_string(usage.ru_maxrss) + "\n";
    if (write(report, line.data(), line.size()) < 0) return 127;
    close(report);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
