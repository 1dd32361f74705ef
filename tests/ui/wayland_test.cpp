// Ovix as a native Wayland client of a real compositor (a nested weston on the test's Xvfb):
// keys reach it, Copy goes to the Wayland clipboard and the line is still there after Exit,
// and its window menu opens from Alt+Space and from a right click.
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

#include "tests/ui/ovix_process.h"
#include "tests/ui/weston_server.h"
#include "tests/ui/xvfb_server.h"

namespace {

// The dialog's background, which no pixel of weston's own desktop has.
constexpr char kDialogColor[] = "srgb(239,239,239)";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class OnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_xvfb.Start(kStepTimeoutMs, &error)) << error;
        m_display = m_xvfb.Display();
        ASSERT_TRUE(m_weston.Start(m_display, 800, 600, kStepTimeoutMs, &error)) << error;
        m_env = m_weston.ClientEnv();
        m_env.push_back("QT_QPA_PLATFORM=wayland");
        // Keys reach weston's window where the pointer is: no window manager gives it the focus.
        Xdotool(m_display, {"mousemove", "5", "300"});
    }

    // The part of the screen that has the dialog's colour (title bar included; stray pixels of
    // that colour elsewhere are opened away), once the window is up; {} if it did not come.
    Box WaitForDialog() {
        Box box;
        WaitUntil(kStepTimeoutMs, [&] {
            const std::string command = "import -display " + m_display + " -window root png:- | convert png:- " +
                                        "-fill black +opaque '" + kDialogColor + "' -morphology Open Square:2 -trim " +
                                        "-format '%w %h %X %Y' info:";
            const RunResult shot = RunToEnd({"sh", "-c", command}, {}, kStepTimeoutMs);
            return std::sscanf(shot.out.c_str(), "%d %d %d %d", &box.width, &box.height, &box.x, &box.y) == 4 &&
                   box.width > 200 && box.height > 100;
        });
        // Qt gets the keyboard focus right after the first frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return box;
    }

    // A modifier held while one key is pressed: weston's X11 input drops a chord sent at once.
    void Chord(const std::string& modifier, const std::string& key) {
        Xdotool(m_display, {"keydown", modifier});
        Xdotool(m_display, {"sleep", "0.1", "key", key, "sleep", "0.1"});
        Xdotool(m_display, {"keyup", modifier});
    }

    // A click on the dialog's own background, below the labels and left of the Result box.
    void ClickBackground(const Box& box, const char* button) {
        Xdotool(m_display, {"mousemove", std::to_string(box.x + 10), std::to_string(box.y + box.height - 10)});
        Xdotool(m_display, {"sleep", "0.2", "click", button});
    }

    std::string Paste() const { return RunToEnd({"wl-paste", "--no-newline"}, m_env, kStepTimeoutMs).out; }

    XvfbServer m_xvfb;
    WestonServer m_weston;
    std::string m_display;
    EnvChanges m_env;
};

TEST_F(OnWayland, TypesUpdatesCopiesAndTheLineOutlivesTheWindow) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, m_env));
    const Box box = WaitForDialog();
    ASSERT_GT(box.width, 0) << "no Ovix window on weston";

    // The focus starts in Position with its text selected: typing replaces it.
    Xdotool(m_display, {"type", "--delay", "30", "10 0 0"});
    Xdotool(m_display, {"key", "--delay", "60", "Return", "shift+Tab", "space"});
    const std::string expected = CliLine("10 0 0");
    std::string pasted;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return (pasted = Paste()) == expected; }))
        << "pasted '" << pasted << "', expected '" << expected << "'";

    // wl-paste took the keyboard focus for a moment, to be allowed to read; it comes back on a
    // click.
    ClickBackground(box, "1");
    Chord("alt", "x");
    EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
    EXPECT_EQ(Paste(), expected) << "after Exit";
}

// Each way to open the window menu, then its Close (C): the program ends only if the menu
// opened and took the key.
TEST_F(OnWayland, WindowMenuOpensFromAltSpaceAndFromARightClick) {
    for (const bool rightClick : {false, true}) {
        SCOPED_TRACE(rightClick ? "right click on the background" : "Alt+Space");
        ChildProcess ovix;
        ASSERT_TRUE(ovix.Start({kOvix}, m_env));
        const Box box = WaitForDialog();
        ASSERT_GT(box.width, 0) << "no Ovix window on weston";
        if (rightClick) {
            ClickBackground(box, "3");
        } else {
            Chord("alt", "space");
        }
        Xdotool(m_display, {"sleep", "0.5", "key", "c"});
        EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0) << "the menu did not close the window";
        Xdotool(m_display, {"mousemove", "5", "300"});
    }
}

// Qt's title bar draws a maximize button whatever the window's hints; pressing it once killed
// the fixed-size window (weston: "xdg_surface geometry does not match the configured maximized
// state"). The window stays, at its own size.
TEST_F(OnWayland, TitleBarMaximizeButtonLeavesTheWindowAtItsOwnSize) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, m_env));
    const Box box = WaitForDialog();
    ASSERT_GT(box.width, 0) << "no Ovix window on weston";
    // The decoration's second button from the right, in the middle of its 30-pixel title bar.
    Xdotool(m_display, {"mousemove", std::to_string(box.x + box.width - 40), std::to_string(box.y + 15)});
    for (int click = 0; click < 2; ++click) Xdotool(m_display, {"sleep", "0.2", "click", "1", "sleep", "1"});
    EXPECT_EQ(ovix.WaitForExit(500), -1) << "the window ended";
    const Box after = WaitForDialog();
    EXPECT_EQ(after.width, box.width);
    EXPECT_EQ(after.height, box.height);
    ClickBackground(after, "1");
    Chord("alt", "x");
    EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
}

}  // namespace
