// Ovix as a native Wayland client of a real compositor (a nested weston on the test's Xvfb):
// keys reach it, Copy goes to the Wayland clipboard and the line is still there after Exit,
// its window menu opens from Alt+Space and from a right click, and its own caption offers only
// the boxes the window's styles allow.
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

#include "tests/ui/ovix_process.h"
#include "tests/ui/weston_server.h"
#include "tests/ui/xvfb_server.h"

namespace {

// The dialog's background, which no pixel of weston's own desktop has.
constexpr char kDialogColor[] = "srgb(239,239,239)";
// Half the height of the window's own caption, which is as high as its boxes are wide.
constexpr int kCaptionMiddle = 12;
// A point of the test's X screen right of and below weston's 800x600 window.
constexpr int kOutsideWeston = 900;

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

    // The part of the screen that has the dialog's colour (its caption included; stray pixels
    // of that colour elsewhere are opened away); false when no window is there.
    bool FindDialog(Box* box) const {
        const std::string command = "import -display " + m_display + " -window root png:- | convert png:- " +
                                    "-fill black +opaque '" + kDialogColor + "' -morphology Open Square:2 -trim " +
                                    "-format '%w %h %X %Y' info:";
        const RunResult shot = RunToEnd({"sh", "-c", command}, {}, kStepTimeoutMs);
        return std::sscanf(shot.out.c_str(), "%d %d %d %d", &box->width, &box->height, &box->x, &box->y) == 4 &&
               box->width > 200 && box->height > 100;
    }

    // The window once it is up; {} if it did not come.
    Box WaitForDialog() const {
        Box box;
        if (!WaitUntil(kStepTimeoutMs, [&] { return FindDialog(&box); })) box = {};
        // Qt gets the keyboard focus right after the first frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return box;
    }

    // Puts the pointer at a point of the screen. It comes in from outside weston's window:
    // weston's X11 input does not always follow a pointer that was there when it started.
    void PointAt(int x, int y) {
        Xdotool(m_display, {"mousemove", std::to_string(kOutsideWeston), std::to_string(kOutsideWeston), "sleep", "0.1"});
        Xdotool(m_display, {"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2"});
    }

    // A left click at a point of the screen.
    void ClickAt(int x, int y) {
        PointAt(x, y);
        Xdotool(m_display, {"click", "1"});
    }

    // A modifier held while one key is pressed: weston's X11 input drops a chord sent at once.
    void Chord(const std::string& modifier, const std::string& key) {
        Xdotool(m_display, {"keydown", modifier});
        Xdotool(m_display, {"sleep", "0.1", "key", key, "sleep", "0.1"});
        Xdotool(m_display, {"keyup", modifier});
    }

    // A click on the dialog's own background, below the labels and left of the Result box.
    void ClickBackground(const Box& box, const char* button) {
        PointAt(box.x + 10, box.y + box.height - 10);
        Xdotool(m_display, {"click", button});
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
TEST_F(OnWayland, WindowMenuOpensFromAltSpaceARightClickAndTheCaptionIcon) {
    enum class Way { kAltSpace, kRightClickOnBackground, kRightClickOnCaption, kClickOnIcon };
    for (const Way way : {Way::kAltSpace, Way::kRightClickOnBackground, Way::kRightClickOnCaption, Way::kClickOnIcon}) {
        SCOPED_TRACE(static_cast<int>(way));
        ChildProcess ovix;
        ASSERT_TRUE(ovix.Start({kOvix}, m_env));
        const Box box = WaitForDialog();
        ASSERT_GT(box.width, 0) << "no Ovix window on weston";
        switch (way) {
        case Way::kAltSpace: Chord("alt", "space"); break;
        case Way::kRightClickOnBackground: ClickBackground(box, "3"); break;
        case Way::kRightClickOnCaption:
            PointAt(box.x + box.width / 2, box.y + kCaptionMiddle);
            Xdotool(m_display, {"click", "3"});
            break;
        case Way::kClickOnIcon: ClickAt(box.x + kCaptionMiddle, box.y + kCaptionMiddle); break;
        }
        Xdotool(m_display, {"sleep", "0.5", "key", "c"});
        EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0) << "the menu did not close the window";
        Xdotool(m_display, {"mousemove", "5", "300"});
    }
}

// Weston draws no frames: the window draws its own caption, with only the boxes its styles
// allow. The calculator's caption moves it, a double click on it does not maximize it (it has
// no maximize box), and its close box ends the program as Exit does. Qt's own title bar had a
// maximize button here whose press once killed the fixed-size window.
TEST_F(OnWayland, CaptionMovesTheWindowAndClosesItButNeverMaximizes) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, m_env));
    const Box box = WaitForDialog();
    ASSERT_GT(box.width, 0) << "no Ovix window on weston";

    // Dragged by the middle of its caption.
    const int fromX = box.x + box.width / 2, fromY = box.y + kCaptionMiddle;
    PointAt(fromX, fromY);
    Xdotool(m_display, {"mousedown", "1", "sleep", "0.2"});
    for (int step = 1; step <= 4; ++step) {
        Xdotool(m_display, {"mousemove", std::to_string(fromX - 30 * step), std::to_string(fromY - 20 * step),
                            "sleep", "0.1"});
    }
    Xdotool(m_display, {"mouseup", "1", "sleep", "0.5"});
    Box moved;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return FindDialog(&moved) && moved.x == box.x - 120; }))
        << "at " << moved.x << "," << moved.y << ", was at " << box.x << "," << box.y;
    EXPECT_EQ(moved.y, box.y - 80);
    EXPECT_EQ(moved.width, box.width);
    EXPECT_EQ(moved.height, box.height);

    PointAt(moved.x + moved.width / 2, moved.y + kCaptionMiddle);
    Xdotool(m_display, {"click", "--repeat", "2", "--delay", "80", "1", "sleep", "1"});
    EXPECT_EQ(ovix.WaitForExit(500), -1) << "the window ended";
    Box after;
    ASSERT_TRUE(FindDialog(&after)) << "the window went";
    EXPECT_EQ(after.width, box.width);
    EXPECT_EQ(after.height, box.height);

    // The close box is the rightmost.
    ClickAt(after.x + after.width - kCaptionMiddle, after.y + kCaptionMiddle);
    EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
}

// The calculator has a minimize box, left of the close box: it takes the window off the
// screen, and the program goes on.
TEST_F(OnWayland, CaptionMinimizeBoxHidesTheWindow) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, m_env));

    const Box box = WaitForDialog();
    ASSERT_GT(box.width, 0) << "no Ovix window on weston";
    ClickAt(box.x + box.width - 3 * kCaptionMiddle, box.y + kCaptionMiddle);
    Box shown;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return !FindDialog(&shown); }))
        << "still shown at " << shown.x << "," << shown.y;
    EXPECT_EQ(ovix.WaitForExit(500), -1) << "the program ended";
}

}  // namespace
