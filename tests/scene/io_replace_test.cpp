// Replacing a scene in place loses nothing: on every failure (bad input, a check that fails, a
// full disk, a read-only folder, a file changed meanwhile) the original's bytes are as before and
// no temporary file is left; on success the new file has the old one's permission bits and
// attributes, and a symbolic link is followed. A read-only or hard-linked file is refused, and a
// second writer waits for the first.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "scene/io_test_util.h"
#include "scene/edit/replace_file.h"

namespace {

namespace fs = std::filesystem;

// Each test writes kOld first and then finds either kOld (nothing was replaced) or kNew (the
// replace went through).
const std::string kOld = "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n";
const std::string kNew = "#VRML V2.0 utf8\nViewpoint { position 1 2 3 }\n";

// The listing is sorted and includes dot files, so one vector comparison shows both the expected
// names and any temporary file left behind.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The producer passes on the sink's result, so a failed write, such as a full disk, reaches
// ReplaceFileSafely as false.
CProduceFile Writes(const std::string& bytes)
{
    return [bytes](CByteSink& sink, std::string*) { return sink.Write(bytes); };
}

bool AcceptAll(const std::string&, std::string*)
{
    return true;
}

// A tmpfs of its own, for a full disk and a read-only folder; root (as in CI) can mount one.
class CSmallDisk {
public:
    // The options string bounds the mount, for example "size=64k". When the mount fails, the
    // reason is kept with errno's text so that the test can skip instead of failing.
    CSmallDisk(const std::string& path, const char* options) : m_path(path)
    {
        fs::create_directory(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0)
            m_mounted = true;
        else
            m_why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    // A detached unmount goes ahead even while a file on the mount is still open, and it runs only
    // when the mount succeeded.
    ~CSmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // The remount keeps the files already written but refuses new ones. On failure errno is left
    // for the caller to print.
    bool ReadOnly()
    {
        return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_why;
};

TEST(SceneReplace, ReplacesAndKeepsThePermissionBits)
{
    // 0604 leaves the group no read bit, so copying the mode cannot come from a default mask.
    for (fs::perms mode : {fs::perms(0640), fs::perms(0755), fs::perms(0604)}) {
        CTempFolder tmp;
        const std::string path = tmp / "hall.wrl";
        WriteWhole(path, kOld);
        fs::permissions(path, mode);
        std::string seenByVerify, error;
        // The check runs before the rename and reads the complete temporary file. That file sits
        // in the same folder, so the rename stays within one file system.
        auto verify = [&](const std::string& tmpPath, std::string*) {
            seenByVerify = ReadWhole(tmpPath);
            EXPECT_EQ(fs::path(tmpPath).parent_path(), fs::path(tmp.Path()));  // beside the old one
            return true;
        };
        ASSERT_EQ(ReplaceFileSafely(path, Writes(kNew), verify, &error), 0) << error;
        EXPECT_EQ(seenByVerify, kNew) << "verify reads the complete new file";
        EXPECT_EQ(ReadWhole(path), kNew);
        EXPECT_EQ(fs::status(path).permissions(), mode);
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"hall.wrl"});
    }
}

// The link is relative and lives in another folder. The new file therefore has to be made beside
// the target, and both folders end with only their one name.
TEST(SceneReplace, SymbolicLinkIsFollowedAndStays)
{
    CTempFolder tmp;
    fs::create_directory(tmp / "real");
    fs::create_directory(tmp / "links");
    WriteWhole(tmp / "real/hall.wrl", kOld);
    fs::create_symlink("../real/hall.wrl", tmp / "links/hall.wrl");
    std::string error;
    ASSERT_EQ(ReplaceFileSafely(tmp / "links/hall.wrl", Writes(kNew), AcceptAll, &error), 0) << error;
    EXPECT_TRUE(fs::is_symlink(tmp / "links/hall.wrl"));
    EXPECT_EQ(ReadWhole(tmp / "real/hall.wrl"), kNew);
    EXPECT_EQ(Names(tmp / "links"), std::vector<std::string>{"hall.wrl"});
    EXPECT_EQ(Names(tmp / "real"), std::vector<std::string>{"hall.wrl"});
}

// Status 1 means the producer failed, and its message is passed on unchanged. Status 2 means the
// read-back check failed, and its message is prefixed. Even after "half" was written, nothing of
// it stays.
TEST(SceneReplace, EachFailureLeavesTheOriginalAndNoTemporaryFile)
{
    struct Case {
        const char* label;
        CProduceFile produce;
        CVerifyFile verify;
        int status;
        std::string error;
    } cases[] = {
        {"bad input", [](CByteSink& sink, std::string* e) { sink.Write("half"); *e = "hall.wrl:3:1: expected '}'"; return false; },
         AcceptAll, 1, "hall.wrl:3:1: expected '}'"},
        {"check fails", Writes(kNew), [](const std::string&, std::string* e) { *e = "2:1: unexpected end"; return false; },
         2, "the new file did not read back right, the old one was kept: 2:1: unexpected end"},
    };
    for (const Case& c : cases) {
        CTempFolder tmp;
        WriteWhole(tmp / "hall.wrl", kOld);
        std::string error;
        EXPECT_EQ(ReplaceFileSafely(tmp / "hall.wrl", c.produce, c.verify, &error), c.status) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
        EXPECT_EQ(ReadWhole(tmp / "hall.wrl"), kOld) << c.label;
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"hall.wrl"}) << c.label;
    }
    CTempFolder tmp;
    std::string error;
    // A missing file is status 1 with the system's message, and nothing is created in the folder.
    EXPECT_EQ(ReplaceFileSafely(tmp / "missing.wrl", Writes(kNew), AcceptAll, &error), 1);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(Names(tmp.Path()).empty());
}

TEST(SceneReplace, FileChangedMeanwhileIsLeftAsTheOtherWriterMadeIt)
{
    const std::string theirs = kOld + "Shape {}\n";
    // Changed while the new content is made.
    {
        CTempFolder tmp;
        WriteWhole(tmp / "hall.wrl", kOld);
        // The producer overwrites the file during the replace, so the replace sees that the file
        // changed and leaves the other writer's bytes.
        auto produce = [&](CByteSink& sink, std::string*) {
            WriteWhole(tmp / "hall.wrl", theirs);
            return sink.Write(kNew);
        };
        std::string error;
        EXPECT_EQ(ReplaceFileSafely(tmp / "hall.wrl", produce, AcceptAll, &error), 1);
        EXPECT_EQ(error, "the file changed while it was read; it was left as it is");
        EXPECT_EQ(ReadWhole(tmp / "hall.wrl"), theirs);
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"hall.wrl"});
    }
    // Changed between the caller's first read (its stamp) and the replace; the same size and a
    // time set back to the old one still differ in the change time.
    {
        CTempFolder tmp;
        WriteWhole(tmp / "hall.wrl", kOld);
        CFileStamp stamp;
        std::string error;
        ASSERT_TRUE(ReadFileStamp(tmp / "hall.wrl", &stamp, &error)) << error;
        const auto mtime = fs::last_write_time(tmp / "hall.wrl");
        std::string same = kOld;
        // One byte changes and the size stays the same, so only the contents and the change time
        // differ from the stamp.
        same[0] = '!';
        WriteWhole(tmp / "hall.wrl", same);
        // The modification time is set back, which leaves the change time as the only difference
        // the stamp can catch.
        fs::last_write_time(tmp / "hall.wrl", mtime);
        EXPECT_EQ(ReplaceFileSafely(tmp / "hall.wrl", Writes(kNew), AcceptAll, &error, {.expected = &stamp}), 1);
        EXPECT_EQ(ReadWhole(tmp / "hall.wrl"), same);
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"hall.wrl"});
    }
}

// What a program that stops on a signal sees: the temporary file named while it exists, and a
// stop asked for before the rename leaves the old file and nothing else.
class CStopAfter final : public CReplaceWatch {
public:
    explicit CStopAfter(int asks) : m_asks(asks) {}
    bool StopRequested() override { return m_asks-- <= 0; }
    // Each call has to flip the state, so two holds in a row, or two releases in a row, fail the
    // test.
    void Hold(bool held) override
    {
        EXPECT_NE(held, m_held) << "holds do not nest";
        m_held = held;
    }
    // A path is recorded together with whether the file exists at that moment. A null path means
    // the temporary file has been removed.
    void TempFile(const char* path) override
    {
        EXPECT_TRUE(m_held) << "named inside a hold";
        if (path) {
            named = path;
            existed = fs::exists(named);
        } else {
            told = true;
        }
    }
    std::string named;
    bool existed = false, told = false;

private:
    int m_asks;
    bool m_held = false;
};

TEST(SceneReplace, StopBeforeTheRenameLeavesTheOriginal)
{
    // Stopped as the new file is written, and at the last look before the rename.
    for (const int asks : {1, 4}) {
        CTempFolder tmp;
        const std::string path = tmp / "hall.wrl";
        WriteWhole(path, kOld);
        CStopAfter watch(asks);
        auto produce = [](CByteSink& sink, std::string*) {
            return sink.Write("#VRML V2.0 utf8\n") && sink.Write("Viewpoint { }\n");
        };
        std::string error;
        EXPECT_EQ(ReplaceFileSafely(path, produce, AcceptAll, &error, {.watch = &watch}), kReplaceStopped)
            << asks;
        EXPECT_EQ(ReadWhole(path), kOld);
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"hall.wrl"}) << asks;
        // The temporary file is a dot file beside the original, named ".hall.wrl.ovix-" and then
        // something more.
        EXPECT_TRUE(watch.existed && watch.named.starts_with(tmp / ".hall.wrl.ovix-")) << watch.named;
        EXPECT_TRUE(watch.told) << "the watch hears that the file is gone";
    }
}

TEST(SceneReplace, RefusesFilesItShouldNotReplace)
{
    struct Case {
        const char* label;
        fs::perms mode;
        bool secondName, breakLinks;
        int status;
        std::string error;
    };
    // A file counts as read-only only when no write bit is set at all. 0464 gives the group write,
    // so the file is replaced.
    const Case cases[] = {
        {"read-only", fs::perms(0444), false, false, 2, "the file is read-only (mode 0444); it was left as it is"},
        {"read-only for all but the group", fs::perms(0464), false, false, 0, ""},
        {"two names", fs::perms(0644), true, false, 2,
         "the file has 2 names (hard links), and a new file would have this one alone; --break-links goes ahead"},
        {"two names, --break-links", fs::perms(0644), true, true, 0, ""},
    };
    for (const Case& c : cases) {
        CTempFolder tmp;
        const std::string path = tmp / "hall.wrl";
        WriteWhole(path, kOld);
        fs::permissions(path, c.mode);
        if (c.secondName)
            fs::create_hard_link(path, tmp / "other.wrl");
        std::string error;
        EXPECT_EQ(ReplaceFileSafely(path, Writes(kNew), AcceptAll, &error, {.breakLinks = c.breakLinks}), c.status)
            << c.label << ": " << error;
        if (c.status != 0) {
            EXPECT_EQ(error, c.error) << c.label;
        }
        EXPECT_EQ(ReadWhole(path), c.status == 0 ? kNew : kOld) << c.label;
        if (c.secondName) {
            // With --break-links the new file is a separate file, so the other name keeps the old
            // bytes.
            EXPECT_EQ(ReadWhole(tmp / "other.wrl"), kOld) << c.label;
        }
        // Only the hard link's second name may stay; no temporary file may be left.
        EXPECT_EQ(Names(tmp.Path()).size(), c.secondName ? 2u : 1u) << c.label;
    }
}

TEST(SceneReplace, KeepsExtendedAttributesAndTheAcl)
{
    CTempFolder tmp;
    const std::string path = tmp / "hall.wrl";
    WriteWhole(path, kOld);
    fs::permissions(path, fs::perms(0640));
    // user::rw- user:1234:r-- group::r-- mask::r-- other::---, as setfacl writes it.
    const std::uint32_t header = 2;
    struct Entry { std::uint16_t tag, perm; std::uint32_t id; };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    // The header, then each entry's bytes in memory order; the value read back after the replace
    // is compared with this string byte for byte.
    std::string acl(reinterpret_cast<const char*>(&header), sizeof header);
    for (const Entry& e : entries)
        acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    // File systems without user attributes or ACLs skip the test rather than fail it.
    if (::setxattr(path.c_str(), "user.origin", "scanned", 7, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);
    std::string error;
    std::vector<std::string> warnings;
    // Copying the attributes onto the new file has to raise no warning.
    ASSERT_EQ(ReplaceFileSafely(path, Writes(kNew), AcceptAll, &error, {.warnings = &warnings}), 0) << error;
    EXPECT_EQ(warnings, std::vector<std::string>{});
    auto attribute = [&](const char* name) {
        char value[256];
        // 256 bytes hold both values here. Any error, a missing attribute included, reads as
        // "(none)".
        const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
        return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
    };
    EXPECT_EQ(ReadWhole(path), kNew);
    EXPECT_EQ(attribute("user.origin"), "scanned");
    EXPECT_EQ(attribute("system.posix_acl_access"), acl);
}

TEST(SceneReplace, SecondWriterWaitsForTheLockThenGivesUp)
{
    CTempFolder tmp;
    const std::string path = tmp / "hall.wrl";
    WriteWhole(path, kOld);
    auto first = std::make_unique<CFileLock>();
    std::string error;
    ASSERT_EQ(first->Lock(path, &error), 0) << error;
    CFileLock second;
    // The fourth argument bounds the wait; when it runs out the result is 1 with a message that
    // names no other program.
    EXPECT_EQ(second.Lock(path, &error, {}, 100), 1);
    EXPECT_EQ(error, "the file is being edited by another program; it was left as it is");
    EXPECT_EQ(ReplaceFileSafely(path, Writes(kNew), AcceptAll, &error), 1) << "waits the whole bound, then gives up";
    EXPECT_EQ(ReadWhole(path), kOld);
    // The first writer renames a new file over the path: a later lock is on the new file.
    WriteWhole(tmp / "new.wrl", kNew);
    // The rename happens while the first lock is still held, as a writer that finishes would do
    // it.
    fs::rename(tmp / "new.wrl", path);
    first.reset();
    ASSERT_EQ(second.Lock(path, &error, {}, 100), 0) << error;
    // The lock's descriptor and the path have to name the same inode, so the second writer locks
    // the new file and not the one renamed away.
    struct stat locked {}, now {};
    ASSERT_EQ(::fstat(second.Fd(), &locked), 0);
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(locked.st_ino, now.st_ino);
}

TEST(SceneReplace, FullDiskLeavesTheOriginal)
{
    CTempFolder tmp;
    CSmallDisk disk(tmp / "disk", "size=64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const std::string path = tmp / "disk/hall.wrl";
    WriteWhole(path, kOld);
    // 1 MiB does not fit in the 64 KiB mount. The write failure becomes status 2, with "cannot
    // write: " in front of the system's message.
    const std::string big(1 << 20, ' ');
    std::string error;
    EXPECT_EQ(ReplaceFileSafely(path, Writes(big), AcceptAll, &error), 2);
    EXPECT_EQ(error, "cannot write: No space left on device");
    EXPECT_EQ(ReadWhole(path), kOld);
    EXPECT_EQ(Names(tmp / "disk"), std::vector<std::string>{"hall.wrl"});
}

TEST(SceneReplace, ReadOnlyFolderLeavesTheOriginal)
{
    CTempFolder tmp;
    CSmallDisk disk(tmp / "disk", "size=1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const std::string path = tmp / "disk/hall.wrl";
    WriteWhole(path, kOld);
    // The remount comes after the file is written, so the original exists and only creating the
    // temporary file fails.
    ASSERT_TRUE(disk.ReadOnly()) << std::strerror(errno);
    std::string error;
    EXPECT_EQ(ReplaceFileSafely(path, Writes(kNew), AcceptAll, &error), 2);
    // The message names the folder where the temporary file could not be made.
    EXPECT_EQ(error, "cannot create a file in " + tmp / "disk" + ": Read-only file system");
    EXPECT_EQ(ReadWhole(path), kOld);
    EXPECT_EQ(Names(tmp / "disk"), std::vector<std::string>{"hall.wrl"});
}

TEST(SceneReplace, InPlaceRewriteKeepsGzip)
{
    CTempFolder tmp;
    WriteWhole(tmp / "hall.wrz", Gzipped(kOld));
    // The edit's offset and length are counted in the decompressed text: 6 bytes, "0 0 10", become
    // "1 2 3". The file is written back still gzipped.
    const std::uint64_t at = kOld.find("0 0 10");
    std::string error;
    ASSERT_EQ(RewriteFileInPlace(tmp / "hall.wrz", {{at, 6, "1 2 3"}}, AcceptAll, &error), 0) << error;
    EXPECT_EQ(Gunzipped(ReadWhole(tmp / "hall.wrz")), kNew);
    // A broken input is the input's fault and changes nothing.
    const std::string cut = Gzipped(kOld).substr(0, 15);
    WriteWhole(tmp / "cut.wrz", cut);
    // A truncated gzip file is status 1 and is left untouched, even with no edits. The listing
    // shows no temporary file beside either file.
    EXPECT_EQ(RewriteFileInPlace(tmp / "cut.wrz", {}, AcceptAll, &error), 1);
    EXPECT_EQ(error, "truncated gzip data (the file ends inside the compressed stream)");
    EXPECT_EQ(ReadWhole(tmp / "cut.wrz"), cut);
    EXPECT_EQ((Names(tmp.Path())), (std::vector<std::string>{"cut.wrz", "hall.wrz"}));
}

}  // namespace
