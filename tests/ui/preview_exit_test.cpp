// The calculator's Exit ends ovix whatever the Preview's reading thread is doing. A scene is
// opened from the command line, and right after the Preview's trial has read it (the helper is
// a wrapper that runs the real one, then swaps files) the scene, or an inlined file and a
// texture a PROTO names, are swapped: the scene swapped is not read, and the texture swapped for
// a FIFO blocks the reading thread in its open; either way Alt+X (the Exit button) ends ovix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ui/ovix_process.h"
#include "tests/ui/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

const char kScene[] =
    "#VRML V2.0 utf8\n"
    "PROTO Pictured [ field MFString picture [ ] ] {\n"
    "  Shape { appearance Appearance { texture ImageTexture { url IS picture } } geometry Box { } }\n"
    "}\n"
    "Viewpoint { position 0 0 10 }\n"
    "Pictured { picture \"tex.ppm\" }\n"
    "Inline { url \"room.wrl\" }\n";

void Write(const std::string& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::trunc) << text;
    if (executable) fs::permissions(path, fs::perms(0755));
}

// Whether a thread of pid waits in the open of a FIFO for a writer that never comes.
bool BlockedOnAFifo(pid_t pid) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::stringstream wchan;
        wchan << std::ifstream(task.path() / "wchan").rdbuf();
        if (wchan.str().find("wait_for_partner") != std::string::npos) return true;
    }
    return false;
}

TEST(PreviewExit, TheCalculatorsExitEndsOvixAfterFilesSwappedBehindTheTrial) {
    struct Case {
        const char* label;
        const char* swap;  // shell commands run in the scene's folder right after the trial
        bool blocks;       // the reading thread then waits on the FIFO
    } cases[] = {
        {"the scene swapped for one naming a FIFO",
         "mkfifo fifo.ppm && sed 's/tex.ppm/fifo.ppm/' hall.wrl > hall.new && mv hall.new hall.wrl", false},
        {"the Inline swapped and the texture made a FIFO",
         "printf '#VRML V2.0 utf8\\nShape { geometry Sphere { } }\\n' > room.new && mv room.new room.wrl && "
         "rm tex.ppm && mkfifo tex.ppm",
         true},
    };
    const fs::path built = fs::path(kOvix).parent_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path work = fs::path(testing::TempDir()) / ("exit-" + std::to_string(&c - cases));
        fs::create_directories(work / "bin");
        fs::create_directories(work / "scene");
        // The program and its module copied, so that the helper beside them is the wrapper.
        fs::copy_file(kOvix, work / "bin/ovix", fs::copy_options::overwrite_existing);
        fs::copy_file(built / "ovix-preview.so", work / "bin/ovix-preview.so", fs::copy_options::overwrite_existing);
        const std::string scene = (work / "scene").string();
        Write(scene + "/swap.sh", c.swap);
        Write(work / "bin/ovix-render",
              "#!/bin/sh\n"
              "OVIX_RENDER_PARENT=$$ '" + (built / "ovix-render").string() + "' \"$@\"\n"
              "status=$?\n"
              "case \" $* \" in *' --vet '*)\n"
              "  if [ ! -e '" + scene + "/swapped' ]; then (cd '" + scene + "' && sh swap.sh); : > '" + scene +
                  "/swapped'; fi;;\n"
              "esac\n"
              "exit $status\n",
              true);
        Write(scene + "/hall.wrl", kScene);
        Write(scene + "/room.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
        Write(scene + "/tex.ppm", "P3\n1 1\n255\n255 0 0\n");

        XvfbServer xvfb;
        std::string error;
        ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
        const std::string display = xvfb.Display();
        ChildProcess ovix;
        ASSERT_TRUE(ovix.Start({(work / "bin/ovix").string(), scene + "/hall.wrl"},
                               {"DISPLAY=" + display, "HOME=" + work.string(), "XDG_CONFIG_HOME=" + work.string(),
                                "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
        const std::string window = WaitForWindow(display, "Ovix");
        ASSERT_FALSE(window.empty()) << "no Ovix window";
        ASSERT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return fs::exists(scene + "/swapped"); }))
            << "the Preview's trial never ran";
        if (c.blocks) {
            ASSERT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return BlockedOnAFifo(ovix.Pid()); }))
                << "the Preview never opened the FIFO";
        }
        Xdotool(display, {"windowfocus", "--sync", window, "key", "alt+x"});
        EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0) << "ovix did not end at its Exit";
    }
}

}  // namespace
