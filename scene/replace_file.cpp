#include "scene/replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "scene/rewrite.h"

namespace {

std::string Reason(const std::string& what, int err)
{
    return what + ": " + std::strerror(err);
}

CFileStamp StampOf(const struct stat& st)
{
    CFileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

// The real file behind path: each symbolic link followed, relative ones from their own folder.
bool ResolvePath(const std::string& path, std::string* real, std::string* error)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        *error = std::strerror(errno);
        return false;
    }
    *real = resolved;
    std::free(resolved);
    return true;
}

// The temporary file of the replace under way, for the signal handler; one replace at a time.
std::mutex g_replacing;
char g_tempPath[PATH_MAX + 1];
volatile std::sig_atomic_t g_haveTemp = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTempAndDie(int sig)
{
    if (g_haveTemp)
        ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// While it lives, an interrupt or termination removes the temporary file before the process
// ends as it would have. Signals the program handles or ignores itself are left to it.
class CSignalCleanup {
public:
    CSignalCleanup()
    {
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            struct sigaction now {}, old {};
            now.sa_handler = RemoveTempAndDie;
            sigemptyset(&now.sa_mask);
            m_installed[i] = ::sigaction(kCleanupSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
                             ::sigaction(kCleanupSignals[i], &now, nullptr) == 0;
        }
    }
    ~CSignalCleanup()
    {
        g_haveTemp = 0;
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
            if (m_installed[i])
                std::signal(kCleanupSignals[i], SIG_DFL);
    }

private:
    bool m_installed[std::size(kCleanupSignals)] = {};
};

// Removes the temporary file unless it was renamed; closes it.
class CTempFile {
public:
    ~CTempFile()
    {
        if (fd >= 0)
            ::close(fd);
        g_haveTemp = 0;
        if (!path.empty())
            ::unlink(path.c_str());
    }
    void Set(const char* made)
    {
        path = made;
        if (path.size() <= PATH_MAX) {
            std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
            g_haveTemp = 1;
        }
    }
    void Renamed()
    {
        g_haveTemp = 0;
        path.clear();
    }
    int fd = -1;
    std::string path;
};

bool SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

bool ReadFileStamp(const std::string& path, CFileStamp* stamp, std::string* error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    *stamp = StampOf(st);
    return true;
}

int ReplaceFileSafely(const std::string& path, const CProduceFile& produce, const CVerifyFile& verify,
                      std::string* error, const CFileStamp* expected)
{
    std::string real;
    if (!ResolvePath(path, &real, error))
        return 1;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return 1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        return 1;
    }
    const CFileStamp before = expected ? *expected : StampOf(st);
    if (StampOf(st) != before) {
        *error = "the file changed while it was read; it was left as it is";
        return 1;
    }

    std::lock_guard<std::mutex> one(g_replacing);
    CSignalCleanup cleanup;
    const std::size_t slash = real.rfind('/');
    const std::string folder = real.substr(0, slash == 0 ? 1 : slash);
    const std::string name = real.substr(slash + 1);
    CTempFile temp;  // after cleanup: removed before the handlers go
    std::string pattern = folder + (folder == "/" ? "" : "/") + "." + name + ".ovix-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // No signal between the file's creation and the handler knowing its name.
    sigset_t cleanupSignals, old;
    sigemptyset(&cleanupSignals);
    for (int sig : kCleanupSignals)
        sigaddset(&cleanupSignals, sig);
    ::pthread_sigmask(SIG_BLOCK, &cleanupSignals, &old);
    temp.fd = ::mkostemp(buf.data(), O_CLOEXEC);
    const int made = errno;
    if (temp.fd >= 0)
        temp.Set(buf.data());
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (temp.fd < 0) {
        *error = Reason("cannot create a file in " + folder, made);
        return 2;
    }
    // The new file takes the old one's place, so it takes its permissions too. Owner and group
    // only change for root; a group the user belongs to may still be kept.
    if (::fchown(temp.fd, st.st_uid, st.st_gid) != 0)
        (void)!::fchown(temp.fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(temp.fd, st.st_mode & 07777) != 0) {
        *error = Reason("cannot set the permissions of the new file", errno);
        return 2;
    }

    std::unique_ptr<CByteSink> sink = MakeFdSink(temp.fd);
    std::string reason;
    if (!produce(*sink, &reason)) {
        if (!sink->Error().empty()) {
            *error = sink->Error();
            return 2;
        }
        *error = reason.empty() ? "the new content could not be made" : reason;
        return 1;
    }
    if (!sink->Finish()) {
        *error = sink->Error();
        return 2;
    }
    // Data on disk before the name points at it, so a crash leaves the old file or the new one.
    if (::fsync(temp.fd) != 0) {
        *error = Reason("cannot write", errno);
        return 2;
    }
    int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) {
        *error = Reason("cannot write", errno);
        return 2;
    }
    if (!verify(temp.path, &reason)) {
        *error = "the new file did not read back right, the old one was kept: " + reason;
        return 2;
    }
    struct stat now {};
    if (::stat(real.c_str(), &now) != 0 || StampOf(now) != before) {
        *error = "the file changed while it was read; it was left as it is";
        return 1;
    }
    if (::rename(temp.path.c_str(), real.c_str()) != 0) {
        *error = Reason("cannot replace the file", errno);
        return 2;
    }
    temp.Renamed();
    if (!SyncFolder(folder)) {
        *error = Reason("the file was replaced, but its folder could not be synced", errno);
        return 2;
    }
    return 0;
}

int RewriteFileInPlace(const std::string& path, const CSceneEdits& edits, const CVerifyFile& verify,
                       std::string* error, const CFileStamp* expected)
{
    int produceStatus = 0;
    auto produce = [&](CByteSink& sink, std::string* reason) {
        produceStatus = RewriteSceneFile(path, edits, sink, reason);
        return produceStatus == 0;
    };
    int status = ReplaceFileSafely(path, produce, verify, error, expected);
    // A write fault inside the rewrite is the output's (status 2) even though produce reported it.
    return status == 1 && produceStatus == 2 ? 2 : status;
}
