#include "scene/edit/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "scene/edit/resolved_file.h"

CFileLock::~CFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CFileLock::Lock(const std::string& path, std::string* error, const std::function<bool()>& stop, int waitMs)
{
    CResolvedFile file;
    if (!file.Resolve(path, error))
        return 1;
    return Lock(file, error, stop, waitMs);
}

int CFileLock::Lock(const CResolvedFile& file, std::string* error, const std::function<bool()>& stop, int waitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        if (stop && stop())
            return kStopped;
        // O_NONBLOCK: a FIFO at the path must not hang the open; the later checks refuse it.
        const int fd = file.Open(O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            *error = std::strerror(errno);
            return 1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The writer before us may have renamed a new file over the one we waited for.
            struct stat locked {}, now {};
            if (::fstat(fd, &locked) == 0 && file.Stat(&now) && locked.st_dev == now.st_dev &&
                locked.st_ino == now.st_ino) {
                if (m_fd >= 0)
                    ::close(m_fd);
                m_fd = fd;
                return 0;
            }
            ::close(fd);
            continue;
        }
        const int err = errno;
        if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) {
            // A file system without locks: nothing to wait for, and no one to share them with.
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = fd;
            return 0;
        }
        ::close(fd);
        if (err != EWOULDBLOCK && err != EINTR) {
            *error = std::string("cannot lock the file: ") + std::strerror(err);
            return 1;
        }
        if (Clock::now() >= giveUp) {
            *error = "the file is being edited by another program; it was left as it is";
            return 1;
        }
        // flock has no timeout of its own; a short, growing pause keeps the wait cheap.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}
