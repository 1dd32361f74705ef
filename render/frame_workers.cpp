#include "render/frame_workers.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "render/temporary_files.h"

namespace {

// Shared by the workers: set once a frame has failed, so that none starts another.
struct CShared {
    std::atomic<bool> failed{false};
};

// A report is one line, written whole: below PIPE_BUF, so that workers' lines never mix.
constexpr std::size_t kLineMax = 3000;

void Send(int fd, std::string line) {
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    if (line.size() > kLineMax) line.resize(kLineMax);
    line += '\n';
    const char* at = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the parent is gone: nobody to tell
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

class CWorkerSink : public CFrameSink {
public:
    CWorkerSink(int fd, CShared* shared) : m_fd(fd), m_shared(shared) {}
    bool Wanted(long long) override { return !m_shared->failed.load(); }
    void Done(long long k) override { Send(m_fd, "D " + std::to_string(k)); }
    void Say(const std::string& line) override { Send(m_fd, "S " + line); }
    [[noreturn]] void Fail(long long k, int status, const std::string& line) override {
        m_shared->failed.store(true);
        Send(m_fd, "F " + std::to_string(k) + " " + std::to_string(status) + " " + line);
        std::_Exit(0);
    }

private:
    int m_fd;
    CShared* m_shared;
};

int Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 && online < 4096 ? static_cast<int>(online) : 1;
}

}  // namespace

int FrameWorkersFor(long long count, long long pixels, long long sceneBytes) {
    // Each worker keeps about two processors busy: its drawing thread and its PNG writer, with
    // Mesa's rasterizer threads between them. A handful of frames is not worth another context.
    const long long byProcessors = std::min(4, Processors() / 2);
    // A worker costs its start (a fork, a GL context, the scene compiled again: some 0.1 s on
    // llvmpipe), so frames that all together take less than a few of those are drawn here. A
    // frame's cost, as measured on llvmpipe: about 10 ms per million pixels (drawn, read and
    // compressed) and 2.5 ms per MiB of scene text (its vertices sent again each frame).
    const double frameSeconds = 0.010 * static_cast<double>(pixels) / 1e6 +
                                0.0025 * static_cast<double>(sceneBytes) / static_cast<double>(1 << 20);
    const double serialSeconds = frameSeconds * static_cast<double>(count);
    if (serialSeconds < 0.5) return 1;
    const long long byWork = static_cast<long long>(serialSeconds / 0.25);
    return static_cast<int>(std::max(1LL, std::min({byProcessors, count / 16, byWork})));
}

int RunFrameWorkers(int workers, const std::function<void(CFrameSink& sink, int index)>& draw,
                    const std::function<void(long long done)>& progress,
                    const std::function<std::string(long long k)>& frameName) {
    void* memory = ::mmap(nullptr, sizeof(CShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int fds[2];
    if (memory == MAP_FAILED || ::pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "ovix-cli: --render-frames: cannot start the frame workers: %s\n", std::strerror(errno));
        return 2;
    }
    auto* shared = new (memory) CShared;
    // Mesa's rasterizer threads, shared out among the workers, unless the user chose.
    ::setenv("LP_NUM_THREADS", std::to_string(std::max(1, Processors() / workers)).c_str(), 0);
    std::fflush(nullptr);

    struct CFailure {
        long long k = LLONG_MAX;
        int status = 0;
        std::string line;
    } failure;
    std::vector<pid_t> pids;
    for (int i = 0; i < workers; ++i) {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Dies with the process that forked it, however that ends (SIGTERM, so that what it
            // was writing goes too); one that died already is not waited for.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) std::_Exit(2);
            EndChildrenOnSignals(nullptr, 0);  // its brothers are not its own to end
            ::close(fds[0]);
            CWorkerSink sink(fds[1], shared);
            draw(sink, i);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        if (pid < 0) {
            failure = {-2, 2, std::string("--render-frames: cannot start a frame worker: ") + std::strerror(errno)};
            shared->failed = true;
            break;
        }
        pids.push_back(pid);
    }
    // A signal that ends this process ends them first, and waits for them to leave no file.
    EndChildrenOnSignals(pids.data(), static_cast<int>(pids.size()));
    ::close(fds[1]);

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    long long done = 0;
    std::set<long long> framesDone;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.starts_with("D ")) {
                framesDone.insert(std::stoll(line.substr(2)));
                progress(++done);
            } else if (line.starts_with("S ")) {
                std::fprintf(stderr, "ovix-cli: %s\n", line.c_str() + 2);
            } else if (line.starts_with("F ")) {
                long long k = 0;
                int status = 0, used = 0;
                if (std::sscanf(line.c_str() + 2, "%lld %d %n", &k, &status, &used) >= 2 && k < failure.k) {
                    failure = {k, status, line.substr(2 + static_cast<std::size_t>(used))};
                }
                shared->failed = true;
            }
        }
    }
    ::close(fds[0]);

    for (std::size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        while (::waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
        // Ended in the middle of its frames: what it was writing goes.
        RemoveTemporariesOf(pids[i]);
        if (failure.k == LLONG_MAX) {
            failure = {-1, 2,
                       WIFSIGNALED(status) ? "--render-frames: a frame worker died of signal " + std::to_string(WTERMSIG(status))
                                           : "--render-frames: a frame worker failed"};
        }
    }
    EndChildrenOnSignals(nullptr, 0);
    ::munmap(memory, sizeof(CShared));
    if (failure.k == LLONG_MAX) return 0;
    // A run that failed leaves none of its frames: a folder half of this run and half of an
    // older one is worse than none.
    for (const long long k : framesDone) ::unlink(frameName(k).c_str());
    std::fprintf(stderr, "%sovix-cli: %s\n", terminal && done > 0 ? "\n" : "", failure.line.c_str());
    return failure.status;
}
