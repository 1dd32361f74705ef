#include "scene/edit/replace_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "scene/edit/rewrite.h"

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

// Removes the temporary file unless it was renamed; closes it. The watch hears of each step, in
// a hold, so that a process ending at once can remove the file and never finds a stale name.
class CTempFile {
public:
    CTempFile(const CResolvedFile& file, CReplaceWatch* watch) : m_file(file), m_watch(watch) {}
    ~CTempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (path.empty())
            return;
        Hold(true);
        ::unlinkat(m_file.Folder(), name.c_str(), 0);
        if (m_watch)
            m_watch->TempFile(nullptr);
        Hold(false);
    }
    // Makes a new file named from pattern (its last six characters replaced, as mkostemp does)
    // in the file's folder; false with errno set.
    bool Make(const std::string& pattern)
    {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string tried = pattern;
        int made = EEXIST;
        Hold(true);
        for (int attempt = 0; attempt < 100 && fd < 0 && made == EEXIST; ++attempt) {
            std::uint64_t bits = m_random();
            for (std::size_t i = tried.size() - 6; i < tried.size(); ++i, bits /= 62)
                tried[i] = kLetters[bits % 62];
            fd = m_file.Open(O_RDWR | O_CREAT | O_EXCL, tried);
            made = errno;
        }
        if (fd >= 0) {
            name = tried;
            path = m_file.FolderPath() + (m_file.FolderPath() == "/" ? "" : "/") + name;
            if (m_watch)
                m_watch->TempFile(path.c_str());
        }
        Hold(false);
        errno = made;
        return fd >= 0;
    }
    // Inside a hold, just before the rename: the file is the watch's no longer.
    void Renaming()
    {
        if (m_watch)
            m_watch->TempFile(nullptr);
    }
    void Renamed() { path.clear(); }
    void Hold(bool held)
    {
        if (m_watch)
            m_watch->Hold(held);
    }
    int fd = -1;
    std::string name;  // in the file's folder
    std::string path;  // the same, for the watch and the read-back

private:
    const CResolvedFile& m_file;
    CReplaceWatch* m_watch;
    std::mt19937_64 m_random{std::random_device{}()};
};

// A sink that stops taking bytes once the watch asks to stop.
class CWatchedSink final : public CByteSink {
public:
    CWatchedSink(CByteSink& inner, CReplaceWatch& watch) : m_inner(inner), m_watch(watch) {}
    bool Write(std::string_view bytes) override
    {
        if (m_error.empty() && m_watch.StopRequested())
            m_error = "stopped";
        return m_error.empty() && m_inner.Write(bytes);
    }
    bool Finish() override { return m_error.empty() && m_inner.Finish(); }
    const std::string& Error() const override { return m_error.empty() ? m_inner.Error() : m_error; }

private:
    CByteSink& m_inner;
    CReplaceWatch& m_watch;
    std::string m_error;
};

bool SyncFolder(const CResolvedFile& file)
{
    return ::fsync(file.Folder()) == 0 || errno == EINVAL;
}

std::string UserName(uid_t uid)
{
    char buf[1024];
    struct passwd entry {}, *found = nullptr;
    if (::getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    char buf[1024];
    struct group entry {}, *found = nullptr;
    if (::getgrgid_r(gid, &entry, buf, sizeof buf, &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// What keeps the old file from being replaced as it is: read-only, not the user's to write, or
// one of several names of one file. Empty when it may go ahead.
std::string RefusalOf(const CResolvedFile& file, const struct stat& st, bool breakLinks)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if ((st.st_mode & 0222) == 0)
        return std::string("the file is read-only (mode ") + mode + "); it was left as it is";
    // Being able to write the folder is no right to the file.
    if (::faccessat(file.Folder(), file.Name().c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return "you may not write this file (it belongs to " + UserName(st.st_uid) + ", mode " + mode +
               "); it was left as it is";
    if (st.st_nlink > 1 && !breakLinks)
        return "the file has " + std::to_string(st.st_nlink) +
               " names (hard links), and a new file would have this one alone; --break-links goes ahead";
    return {};
}

bool Listed(const std::vector<char>& names, const char* name)
{
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1)
        if (std::strcmp(names.data() + at, name) == 0)
            return true;
    return false;
}

// Copies the extended attributes, ACLs included, from one open file to another; the names of
// the user's and the ACL that could not be copied are returned (the system's own, such as a
// security label the user may not set, are left as the new file has them).
std::vector<std::string> CopyAttributes(int from, int to)
{
    std::vector<std::string> lost;
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size <= 0)
            break;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            names.clear();
            break;
        }
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        const std::string_view kind(name);
        const bool ours = kind.starts_with("user.") || kind.starts_with("system.posix_acl_");
        ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        bool copied = false;
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(from, name, value.data(), value.size());
            copied = size >= 0 && ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) == 0;
        }
        if (!copied && ours)
            lost.emplace_back(name);
    }
    // A default ACL of the folder gave the new file an ACL the old one did not have.
    if (!Listed(names, "system.posix_acl_access"))
        (void)::fremovexattr(to, "system.posix_acl_access");
    return lost;
}

// The old file's owner, group, permissions and attributes on the new one; what could not be
// kept goes to warnings. False with *error set when even the permissions cannot be set.
bool TakeOver(int oldFd, int newFd, const struct stat& st, std::vector<std::string>* warnings, std::string* error)
{
    // Owner and group only change for root; a group the user belongs to may still be kept.
    if (::fchown(newFd, st.st_uid, st.st_gid) != 0)
        (void)!::fchown(newFd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(newFd, st.st_mode & 07777) != 0) {
        *error = Reason("cannot set the permissions of the new file", errno);
        return false;
    }
    std::vector<std::string> notes;
    struct stat made {};
    if (::fstat(newFd, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid)) {
        notes.push_back("the new file belongs to " + UserName(made.st_uid) + ":" + GroupName(made.st_gid) +
                        ", not " + UserName(st.st_uid) + ":" + GroupName(st.st_gid) +
                        " as the old one did (only root may give a file away)");
    }
    if (oldFd >= 0) {
        const std::vector<std::string> lost = CopyAttributes(oldFd, newFd);
        if (!lost.empty()) {
            std::string list;
            for (const std::string& name : lost)
                list += (list.empty() ? "" : ", ") + name;
            notes.push_back("the new file lacks the extended attributes " + list + " of the old one");
        }
    }
    if (warnings)
        warnings->insert(warnings->end(), notes.begin(), notes.end());
    return true;
}

// The temporary file's name beside name: a hidden name of at most NAME_MAX bytes whatever
// name's length, which keeps the start of it to show whose it is.
std::string TempPattern(const std::string& name)
{
    constexpr std::size_t kKept = 40;
    return "." + name.substr(0, kKept) + ".ovix-XXXXXX";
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

bool ReadFileStamp(int fd, CFileStamp* stamp, std::string* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    *stamp = StampOf(st);
    return true;
}

int ReplaceFileSafely(const std::string& path, const CProduceFile& produce, const CVerifyFile& verify,
                      std::string* error, const CReplaceOptions& options)
{
    CReplaceWatch* watch = options.watch;
    const auto stopped = [&] { return watch && watch->StopRequested(); };
    // Resolved once: from here on the folder and the name in it, never the path.
    CResolvedFile ownFile;
    const CResolvedFile* file = options.file;
    if (!file) {
        if (!ownFile.Resolve(path, error))
            return 1;
        file = &ownFile;
    }
    CFileLock ownLock;
    const CFileLock* lock = options.lock;
    if (!lock) {
        const int locked = ownLock.Lock(*file, error, stopped);
        if (locked != 0)
            return locked == CFileLock::kStopped ? kReplaceStopped : locked;
        lock = &ownLock;
    }
    struct stat st {};
    if (!file->Stat(&st)) {
        *error = std::strerror(errno);
        return 1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        return 1;
    }
    const CFileStamp before = options.expected ? *options.expected : StampOf(st);
    if (StampOf(st) != before) {
        *error = "the file changed while it was read; it was left as it is";
        return 1;
    }
    if (const std::string refusal = RefusalOf(*file, st, options.breakLinks); !refusal.empty()) {
        *error = refusal;
        return 2;
    }

    CTempFile temp(*file, watch);
    if (!temp.Make(TempPattern(file->Name()))) {
        *error = Reason("cannot create a file in " + file->FolderPath(), errno);
        return 2;
    }
    // What the new file could not keep is said only once it has replaced the old one.
    std::vector<std::string> takeOverNotes;
    if (!TakeOver(lock->Fd(), temp.fd, st, &takeOverNotes, error))
        return 2;

    std::unique_ptr<CByteSink> fdSink = MakeFdSink(temp.fd);
    std::unique_ptr<CByteSink> watched;
    CByteSink& sink = watch ? *(watched = std::make_unique<CWatchedSink>(*fdSink, *watch)) : *fdSink;
    std::string reason;
    const bool produced = produce(sink, &reason);
    if (stopped())
        return kReplaceStopped;
    if (!produced) {
        if (!sink.Error().empty()) {
            *error = sink.Error();
            return 2;
        }
        *error = reason.empty() ? "the new content could not be made" : reason;
        return 1;
    }
    if (!sink.Finish()) {
        *error = sink.Error();
        return stopped() ? kReplaceStopped : 2;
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
        if (stopped())
            return kReplaceStopped;
        *error = "the new file did not read back right, the old one was kept: " + reason;
        return 2;
    }
    // From the last look at the stop to the rename nothing may end the process: a stop asked
    // for later finds the file replaced, and the edit done.
    temp.Hold(true);
    struct stat now {};
    int status = 0;
    if (stopped()) {
        status = kReplaceStopped;
    } else if (!file->Stat(&now) || StampOf(now) != before) {
        *error = "the file changed while it was read; it was left as it is";
        status = 1;
    } else {
        temp.Renaming();
        if (::renameat(file->Folder(), temp.name.c_str(), file->Folder(), file->Name().c_str()) == 0) {
            temp.Renamed();
        } else {
            *error = Reason("cannot replace the file", errno);
            status = 2;
            if (watch)
                watch->TempFile(temp.path.c_str());
        }
    }
    temp.Hold(false);
    if (status != 0)
        return status;
    if (options.warnings)
        options.warnings->insert(options.warnings->end(), takeOverNotes.begin(), takeOverNotes.end());
    if (!SyncFolder(*file)) {
        *error = Reason("the file was replaced, but its folder could not be synced", errno);
        return 2;
    }
    return 0;
}

int RewriteFileInPlace(const std::string& path, const CSceneEdits& edits, const CVerifyFile& verify,
                       std::string* error, const CReplaceOptions& options)
{
    std::function<bool()> stop;
    if (options.watch)
        stop = [watch = options.watch] { return watch->StopRequested(); };
    // The old content comes from the locked file itself, so it is the one the rename replaces.
    CResolvedFile ownFile;
    CFileLock ownLock;
    CReplaceOptions resolved = options;
    if (!resolved.file) {
        if (!ownFile.Resolve(path, error))
            return 1;
        resolved.file = &ownFile;
    }
    if (!resolved.lock) {
        const int locked = ownLock.Lock(*resolved.file, error, stop);
        if (locked != 0)
            return locked == CFileLock::kStopped ? kReplaceStopped : locked;
        resolved.lock = &ownLock;
    }
    int produceStatus = 0;
    auto produce = [&](CByteSink& sink, std::string* reason) {
        std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(resolved.lock->Fd(), reason);
        produceStatus = source ? RewriteScene(std::move(source), edits, sink, reason, stop) : 1;
        return produceStatus == 0;
    };
    int status = ReplaceFileSafely(path, produce, verify, error, resolved);
    // A write fault inside the rewrite is the output's (status 2) even though produce reported it.
    return status == 1 && produceStatus == 2 ? 2 : status;
}
