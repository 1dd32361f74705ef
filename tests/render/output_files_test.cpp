// The check every output passes and the writer that puts it in place, on files of a private
// folder: what is refused and why, and that a name turned into a link while its file was being
// written is refused rather than followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/output_files.h"

namespace {

// Each test gets a folder of its own. TearDown removes it with errors ignored, so links, folders
// and leftover files from a failed test are removed too.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ovix-output-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // The stream is binary and the bytes are given as a std::string, so \r\n and embedded zero
        // bytes are written as they are.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Names are sorted so that comparisons do not depend on the order the directory lists them.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_dir;
};

TEST_F(OutputFiles, RefusesWhatAnOutputMustNotReplace) {
    // The length is given because the bytes contain zeros. Built from a plain char pointer, the
    // string would end at the first one.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string scene = Write("scene.wrl", "#VRML V2.0 utf8\n");
    const std::string texture = Write("texture.png", png);
    // hard.png is the same file as texture.png under another name. Only a check that compares
    // files, not names, can refuse it.
    ASSERT_EQ(::link(texture.c_str(), Path("hard.png").c_str()), 0);
    ASSERT_EQ(::symlink(texture.c_str(), Path("link.png").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("folder.png").c_str(), 0755), 0);
    Write("old.png", png);
    Write("empty.png", "");
    Write("notes.png", "my notes\n");
    Write("clip.mp4", std::string("\0\0\0\x20" "ftypisom", 12));
    Write("clip.mkv", "\x1a\x45\xdf\xa3rest");
    Write("notes.mp4", "GIF is not at the start\n");
    const std::vector<std::string> read = {scene, texture};
    // named tells whether the user gave the name, and force is the rule that lets a file of the
    // wrong kind be replaced.
    struct CCase {
        const char* name;
        EOutputKind kind;
        bool named;
        bool force;
        const char* refusal;  // a part of the reason, or "" when the output may go there
    };
    const CCase cases[] = {
        {"new.png", EOutputKind::Picture, false, false, ""},
        {"old.png", EOutputKind::Picture, false, false, ""},
        {"empty.png", EOutputKind::Picture, false, false, ""},
        {"scene.wrl", EOutputKind::Picture, true, true, "the scene file itself"},
        {"texture.png", EOutputKind::Picture, true, true, "the scene reads it"},
        {"hard.png", EOutputKind::Picture, false, true, "the scene reads it"},  // the same file by another name
        {"link.png", EOutputKind::Picture, true, true, "the scene reads it"},   // followed when the user named it
        {"link.png", EOutputKind::Picture, false, true, "symbolic link"},       // never when we made the name up
        {"folder.png", EOutputKind::Picture, false, true, "not a regular file"},
        {"notes.png", EOutputKind::Picture, false, false, "not a PNG picture (--force replaces it)"},
        {"notes.png", EOutputKind::Picture, false, true, ""},
        {"old.png", EOutputKind::Video, true, false, "not a video (--force replaces it)"},
        {"clip.mp4", EOutputKind::Video, true, false, ""},
        {"clip.mkv", EOutputKind::Video, true, false, ""},
        {"notes.mp4", EOutputKind::Video, true, false, "not a video"},
        {"clip.mp4", EOutputKind::Picture, false, false, "not a PNG picture"},
    };
    for (const CCase& c : cases) {
        COutputRules rules;
        rules.kind = c.kind;
        rules.named = c.named;
        rules.force = c.force;
        const std::string why = RefuseOutput(Path(c.name), rules, read);
        // An empty refusal requires no reason at all. Otherwise only a part of the reason is
        // matched, so the wording around it may change.
        if (*c.refusal == '\0') {
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST_F(OutputFiles, WritesBesideAndRenamesOrLeavesNothing) {
    const std::string old = Write("old.png", "old bytes");
    // An unusual mode, so the check after Commit can tell whether the replacement kept it.
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    std::string error;
    {
        // Dropped before it is committed: the old file stays, nothing is left beside it.
        COutputFile file;
        // Bytes go to a separate writing path, not to old, until Commit.
        ASSERT_TRUE(file.Open(old, false, "", error)) << error;
        EXPECT_NE(file.WritingPath(), old);
        ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
    }
    // The COutputFile was destroyed without Commit: the old bytes remain and the writing path is
    // gone.
    EXPECT_EQ(Read(old), "old bytes");
    EXPECT_EQ(Listing(), std::vector<std::string>{"old.png"});

    COutputFile file;
    ASSERT_TRUE(file.Open(old, false, ".mp4", error)) << error;
    // The third argument ends the writing name, here ".mp4".
    EXPECT_TRUE(file.WritingPath().ends_with(".mp4")) << file.WritingPath();
    ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(Read(old), "new");
    struct stat status {};
    ASSERT_EQ(::stat(old.c_str(), &status), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the old file's permissions";
    // Only old.png is listed, so the writing file was renamed into place rather than copied.
    EXPECT_EQ(Listing(), std::vector<std::string>{"old.png"});
}

TEST_F(OutputFiles, ANameThatBecameALinkWhileWrittenIsNotFollowed) {
    const std::string outside = Write("outside.txt", "keep me");
    const std::string frame = Path("frame0001.png");
    // Each round starts by unlinking frame0001.png, which clears the link the first round leaves
    // behind.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a name the user gave" : "a name made up in a folder");
        ::unlink(frame.c_str());
        std::string error;
        COutputFile file;
        ASSERT_TRUE(file.Open(frame, named, "", error)) << error;
        ASSERT_EQ(::write(file.Fd(), "frame", 5), 5);
        // Planted between the check and the rename.
        ASSERT_EQ(::symlink(outside.c_str(), frame.c_str()), 0);
        if (named) {
            // Resolved when it was opened: the rename replaces what was there then, the new link.
            ASSERT_TRUE(file.Commit(error)) << error;
        } else {
            EXPECT_FALSE(file.Commit(error));
            EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
            struct stat link {};
            ASSERT_EQ(::lstat(frame.c_str(), &link), 0);
            EXPECT_TRUE(S_ISLNK(link.st_mode));
        }
        // In both rounds the link's target is never written through.
        EXPECT_EQ(Read(outside), "keep me");
    }
    // Neither round leaves a writing file behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"frame0001.png", "outside.txt"}));
}

}  // namespace
