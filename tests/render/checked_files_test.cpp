// The Preview reads only what its trial read: the files the trial's renderer opened, each in the
// version it opened. A scene or an Inline renamed over or rewritten after the trial is not read,
// and says so in one line; the list of files crosses between the processes whole, whatever the
// names in it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render/checked_files.h"
#include "render/scene_renderer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct CTempDir {
    CTempDir() {
        char name[] = "/tmp/ovix-checked-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~CTempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Written beside, then renamed over: a new file under the old name, as an attacker swaps one.
void Swap(const std::string& path, const std::string& text) {
    Write(path + ".new", text);
    fs::rename(path + ".new", path);
}

const std::string kHall = "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\nInline { url \"room.wrl\" }\n";
const std::string kRoom = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";

bool Mentions(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& message : messages) {
        if (message.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(CheckedFiles, OnlyTheVersionsTheTrialReadAreRead) {
    struct Case {
        const char* label;
        void (*change)(const std::string& dir);
        bool loads;
        std::string said;  // in the error when it does not load, else among the messages
    } cases[] = {
        {"unchanged", [](const std::string&) {}, true, ""},
        {"the scene renamed over", [](const std::string& dir) { Swap(dir + "/hall.wrl", kHall); }, false,
         "hall.wrl: not read: it changed after the trial read it"},
        {"the scene rewritten in place",
         [](const std::string& dir) { Write(dir + "/hall.wrl", kHall + "# more\n"); }, false,
         "hall.wrl: not read: it changed after the trial read it"},
        {"the Inline swapped", [](const std::string& dir) { Swap(dir + "/room.wrl", kRoom); }, true,
         "room.wrl: not read: it changed after the trial read it"},
    };
    for (const Case& c : cases) {
        CTempDir dir;
        const std::string hall = dir.path + "/hall.wrl";
        Write(hall, kHall);
        Write(dir.path + "/room.wrl", kRoom);
        CCheckedFiles checked;
        {
            CSceneRenderer trial;
            std::string error;
            ASSERT_TRUE(trial.LoadFile(hall, error)) << error;
            checked = trial.FileStamps();
        }
        ASSERT_EQ(checked.size(), 2u) << c.label << ": the scene and its Inline";
        c.change(dir.path);
        CSceneRenderer preview;
        std::string error;
        EXPECT_EQ(preview.LoadFile(hall, error, &checked), c.loads) << c.label << ": " << error;
        const std::vector<std::string> messages = preview.TakeMessages();
        if (!c.loads) {
            EXPECT_EQ(error, dir.path + "/" + c.said) << c.label;
        } else if (!c.said.empty()) {
            EXPECT_TRUE(Mentions(messages, c.said)) << c.label << ": " << ::testing::PrintToString(messages);
        } else {
            EXPECT_TRUE(messages.empty()) << c.label << ": " << ::testing::PrintToString(messages);
        }
    }
}

TEST(CheckedFiles, TheListCrossesWholeWhateverTheNames) {
    CCheckedFiles files;
    files["/tmp/a b\nc.wrl"] = CFileStamp{1, 2, 3, 4, 5, 6, 7};
    files["/tmp/\xc3\xa9t\xc3\xa9.wrl"] = CFileStamp{8, 9, 10, 11, 12, 13, 14};
    CCheckedFiles back;
    ASSERT_TRUE(ReadCheckedFiles(WriteCheckedFiles(files), &back));
    EXPECT_EQ(back, files);
    const std::string whole = WriteCheckedFiles(files);
    for (const std::string& broken : {whole.substr(0, whole.size() - 1), whole.substr(0, 5), "1 2 3\n"s,
                                      "1 2 3 4 5 6 7 99 /short\n"s}) {
        EXPECT_FALSE(ReadCheckedFiles(broken, &back)) << ::testing::PrintToString(broken);
    }
}

}  // namespace
