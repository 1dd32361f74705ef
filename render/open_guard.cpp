// ovix-render's last guard: the libraries it loads (Coin, simage) open files with fopen, and
// Coin tries every texture name it meets with fopen before anything of ours sees it, such as a
// name that reaches an ImageTexture through a PROTO's IS. Defined in the executable, this fopen
// is the one they call: while a scene is read or drawn, a file opened for reading must be a
// regular file, so that a FIFO cannot block the open and a device cannot be read forever.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/open_guard.h"

namespace {

std::atomic<bool> g_guarding{false};
std::atomic<int> g_refused{0};

using COpen = FILE* (*)(const char*, const char*);

COpen RealFopen() {
    static COpen real = reinterpret_cast<COpen>(::dlsym(RTLD_NEXT, "fopen"));
    return real;
}

}  // namespace

void GuardOpens(bool on) { g_guarding = on; }

int RefusedOpens() { return g_refused; }

extern "C" FILE* fopen(const char* path, const char* mode) {
    if (g_guarding && path != nullptr && mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return nullptr;  // errno from open
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            ++g_refused;
            errno = EACCES;
            return nullptr;
        }
        ::close(fd);
    }
    return RealFopen()(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }
