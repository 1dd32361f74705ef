// An edit in place through a symbolic link that another program retargets all the while: the
// link is followed once, and the lock, the stamp, the read, the rewrite, its read-back and the
// rename all go to that one file. Each file only ever holds its own text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "scene/edit/aim_file.h"
#include "scene/io_test_util.h"

namespace {

// Two scenes of one layout, told apart by their names only: a rewrite of one with the other's
// edits reads back as a good scene, so only the names show where its bytes came from.
std::string SceneNamed(const std::string& name)
{
    return "#VRML V2.0 utf8\nDEF " + name + " Viewpoint { position 0 0 10 description \"" + name + "\" }\n";
}

TEST(SceneLinkEdit, RetargetedLinkNeverMixesTwoFiles)
{
    CTempFolder tmp;
    const std::string a = tmp / "a.wrl", b = tmp / "b.wrl", link = tmp / "link.wrl", next = tmp / "next.wrl";
    WriteWhole(a, SceneNamed("InA"));
    WriteWhole(b, SceneNamed("InB"));
    ASSERT_EQ(::symlink("a.wrl", link.c_str()), 0);

    std::atomic<bool> done{false};
    std::thread retarget([&] {
        // A new link renamed over the old one: the path always names one of the two files.
        for (int i = 0; !done; ++i) {
            ::unlink(next.c_str());
            if (::symlink(i % 2 ? "a.wrl" : "b.wrl", next.c_str()) == 0)
                ::rename(next.c_str(), link.c_str());
        }
    });
    // Stopped however the test ends, a failed assertion included.
    struct CJoin {
        std::atomic<bool>& done;
        std::thread& thread;
        ~CJoin()
        {
            done = true;
            thread.join();
        }
    } join{done, retarget};
    int landed = 0;
    for (int edit = 0; edit < 300; ++edit) {
        const CCameraTexts camera{std::to_string(edit % 7) + " 0 10", "0 0 0", "0 1 0"};
        std::string error;
        // Refusing an edit (the file changed meanwhile) is fine; mixing the files is not.
        if (AimSceneFileInPlace(link, std::string("1"), camera, CAimOptions{}, std::nullopt, &error) == 0)
            ++landed;
        const std::string inA = ReadWhole(a), inB = ReadWhole(b);
        ASSERT_TRUE(inA.find("InA") != std::string::npos && inA.find("InB") == std::string::npos)
            << "edit " << edit << " left a.wrl as:\n" << inA;
        ASSERT_TRUE(inB.find("InB") != std::string::npos && inB.find("InA") == std::string::npos)
            << "edit " << edit << " left b.wrl as:\n" << inB;
    }
    EXPECT_GT(landed, 0) << "no edit went through at all";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
