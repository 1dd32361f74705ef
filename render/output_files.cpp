#include "render/output_files.h"

#include "scene/edit/read_by_scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "render/temporary_files.h"

namespace {

// The file that path stands for: a symbolic link's target (also one that does not exist yet),
// so that the link stays a link.
std::string FinalPath(std::string path) {
    struct stat found {};
    if (::stat(path.c_str(), &found) == 0) {
        // A device or pipe is opened by its name (/dev/stdout's link names no path).
        char resolved[PATH_MAX];
        return S_ISREG(found.st_mode) && ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return path;
        const std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    return path;
}

// Whether the first bytes are those of a file of this kind that we write: a PNG, or a video
// in one of the containers an encoder makes (MP4 and QuickTime, Matroska and WebM, AVI, Ogg,
// FLV, MPEG program streams, GIF).
bool OfKind(const unsigned char* start, std::size_t got, EOutputKind kind) {
    const auto at = [&](std::size_t offset, const char* bytes, std::size_t count) {
        return got >= offset + count && std::memcmp(start + offset, bytes, count) == 0;
    };
    if (kind == EOutputKind::Picture) return at(0, "\x89PNG\r\n\x1a\n", 8);
    return at(4, "ftyp", 4) || at(4, "moov", 4) || at(4, "mdat", 4) || at(4, "wide", 4) || at(4, "free", 4) ||
           at(0, "\x1a\x45\xdf\xa3", 4) || (at(0, "RIFF", 4) && at(8, "AVI ", 4)) || at(0, "OggS", 4) ||
           at(0, "FLV", 3) || at(0, "\x00\x00\x01\xba", 4) || at(0, "GIF8", 4);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string RefuseOutput(const std::string& path, const COutputRules& rules, const std::vector<std::string>& read) {
    struct stat target {};
    if (!rules.named) {
        if (::lstat(path.c_str(), &target) != 0) return {};  // a new file
        if (S_ISLNK(target.st_mode)) return "it is a symbolic link (not followed)";
        if (!S_ISREG(target.st_mode)) return "it is not a regular file";
    } else if (::stat(path.c_str(), &target) != 0) {
        return {};
    }
    if (std::string why = ReadByTheScene(path, read); !why.empty()) return why;
    if (!S_ISREG(target.st_mode) || target.st_size == 0 || rules.force) return {};
    unsigned char start[12] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (rules.named ? 0 : O_NOFOLLOW));
    const ssize_t got = fd >= 0 ? ::read(fd, start, sizeof start) : -1;
    if (fd >= 0) ::close(fd);
    if (got <= 0 || !OfKind(start, static_cast<std::size_t>(got), rules.kind)) {
        return rules.kind == EOutputKind::Picture ? "it is not a PNG picture (--force replaces it)"
                                                  : "it is not a video (--force replaces it)";
    }
    return {};
}

COutputFile::~COutputFile() { Discard(); }

void COutputFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_direct && !m_writing.empty()) ::unlink(m_writing.c_str());
    ForgetTemporary(m_handle);
    m_handle = -1;
    m_writing.clear();
}

bool COutputFile::Open(const std::string& path, bool named, const std::string& suffix, std::string& error) {
    Discard();
    m_named = named;
    m_target = named ? FinalPath(path) : path;
    struct stat old {};
    const bool exists = (named ? ::stat(m_target.c_str(), &old) : ::lstat(m_target.c_str(), &old)) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISDIR(old.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        if (!named) {
            error = S_ISLNK(old.st_mode) ? "it is a symbolic link (not followed)" : "it is not a regular file";
            return false;
        }
        // A device or a pipe takes the output as it comes; nothing there to keep.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        m_direct = true;
        m_writing = m_target;
        return true;
    }
    m_direct = false;
    // Beside the file, with a short name: a target whose own name is near the limit still has
    // room for it.
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    std::string temporary = folder + ".ovix-XXXXXX" + suffix;
    const int fd = ::mkostemps(temporary.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_fd = fd;
    m_writing = temporary;
    m_handle = TrackTemporary(m_writing.c_str());
    return true;
}

bool COutputFile::Commit(std::string& error) {
    if (m_fd < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    if (m_direct) {
        const int fd = m_fd;
        m_fd = -1;
        m_writing.clear();
        if (::close(fd) != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }
    // The old file's permissions, or what a new file would get.
    struct stat old {};
    const bool exists = (m_named ? ::stat(m_target.c_str(), &old) : ::lstat(m_target.c_str(), &old)) == 0;
    if (exists && !m_named && !S_ISREG(old.st_mode)) {
        error = S_ISLNK(old.st_mode) ? "it is a symbolic link (not followed)" : "it is not a regular file";
        Discard();
        return false;
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
    bool written = ::fchmod(m_fd, mode) == 0 && ::fsync(m_fd) == 0;
    if (!written) error = std::strerror(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    if (written && ::rename(m_writing.c_str(), m_target.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written) {
        Discard();
        return false;
    }
    ForgetTemporary(m_handle);
    m_handle = -1;
    m_writing.clear();
    return true;
}
