#include "render/temporary_files.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace {

// A process writes at most two outputs at once (a frame drawn, the one before it compressed),
// and a run has at most a handful of processes.
constexpr int kSlots = 64;
constexpr int kMaxChildren = 16;
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};

struct CSlot {
    std::atomic<pid_t> owner{0};  // 0: free
    std::atomic<bool> ready{false};  // path is written whole
    char path[PATH_MAX];
};

struct CList {
    CSlot slots[kSlots];
};

CList* g_list = nullptr;
pid_t g_children[kMaxChildren];
std::atomic<int> g_childCount{0};

// Only what a signal handler may call from here on.
void RemoveOwnedBy(pid_t pid) {
    if (g_list == nullptr) return;
    for (CSlot& slot : g_list->slots) {
        if (slot.owner.load() == pid && slot.ready.load()) ::unlink(slot.path);
    }
}

void ForgetOwnedBy(pid_t pid) {
    if (g_list == nullptr) return;
    for (CSlot& slot : g_list->slots) {
        if (slot.owner.load() != pid) continue;
        slot.ready.store(false);
        slot.owner.store(0);
    }
}

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void OnEndingSignal(int signal) {
    const int count = g_childCount.load();
    for (int i = 0; i < count; ++i) ::kill(g_children[i], SIGTERM);
    RemoveOwnedBy(::getpid());
    // The children remove their own files as they end; a second is plenty for that. One that
    // is still there then is killed, and what it left is removed here.
    bool gone[kMaxChildren] = {};
    const double deadline = Now() + 1.0;
    for (int left = count; left > 0;) {
        for (int i = 0; i < count; ++i) {
            if (gone[i]) continue;
            const pid_t done = ::waitpid(g_children[i], nullptr, WNOHANG);
            if (done == g_children[i] || (done < 0 && errno == ECHILD)) {
                gone[i] = true;
                --left;
                RemoveOwnedBy(g_children[i]);
            }
        }
        if (left == 0) break;
        if (Now() > deadline) {
            for (int i = 0; i < count; ++i) {
                if (gone[i]) continue;
                ::kill(g_children[i], SIGKILL);
                ::waitpid(g_children[i], nullptr, 0);
                RemoveOwnedBy(g_children[i]);
            }
            break;
        }
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
    // Ended by the signal, as whoever sent it expects.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void RemoveTemporariesOnSignals() {
    if (g_list == nullptr) {
        void* memory = ::mmap(nullptr, sizeof(CList), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) g_list = new (memory) CList;
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : kEnding) sigaddset(&action.sa_mask, s);
    for (const int s : kEnding) {
        struct sigaction before {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

int TrackTemporary(const char* path) {
    if (g_list == nullptr || std::strlen(path) >= PATH_MAX) return -1;
    const pid_t self = ::getpid();
    for (int i = 0; i < kSlots; ++i) {
        CSlot& slot = g_list->slots[i];
        pid_t free = 0;
        if (!slot.owner.compare_exchange_strong(free, self)) continue;
        std::memcpy(slot.path, path, std::strlen(path) + 1);
        slot.ready.store(true);
        return i;
    }
    return -1;
}

void ForgetTemporary(int handle) {
    if (g_list == nullptr || handle < 0 || handle >= kSlots) return;
    CSlot& slot = g_list->slots[handle];
    slot.ready.store(false);
    slot.owner.store(0);
}

void RemoveTemporariesOf(pid_t pid) {
    RemoveOwnedBy(pid);
    ForgetOwnedBy(pid);
}

void EndChildrenOnSignals(const pid_t* children, int count) {
    g_childCount.store(0);
    if (count > kMaxChildren) count = kMaxChildren;
    for (int i = 0; i < count; ++i) g_children[i] = children[i];
    g_childCount.store(count);
}
