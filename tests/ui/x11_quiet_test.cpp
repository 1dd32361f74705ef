// On X11 a session without XDG_RUNTIME_DIR (su, a bare X server, some SSH setups) is nothing to
// complain about: ovix starts and ends without a word on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/ui/openbox_session.h"
#include "tests/ui/ovix_process.h"
#include "tests/ui/xvfb_server.h"

namespace {

TEST(X11Quiet, NothingOnStandardErrorWithoutARuntimeDirectory) {
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    const std::string display = xvfb.Display();
    const std::string errPath = testing::TempDir() + "/ovix-stderr.txt";
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errFd, 0);
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY=" + display, "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                           -1, -1, errFd));
    close(errFd);
    const std::string window = WaitForWindow(display, "Ovix");
    ASSERT_FALSE(window.empty()) << "no Ovix window";
    Xdotool(display, {"windowfocus", "--sync", window, "key", "Escape"});
    EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
    std::stringstream err;
    err << std::ifstream(errPath).rdbuf();
    EXPECT_EQ(err.str(), "");
}

}  // namespace

namespace {

// The calculator has no maximize box, and says so to the window manager through the Motif hints
// Qt writes from its window flags: openbox then offers to minimize and close it, not to maximize.
TEST(X11Hints, TheCalculatorDoesNotOfferToMaximizeUnderOpenbox) {
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    const std::string display = xvfb.Display();
    OpenboxSession openbox;
    ASSERT_TRUE(openbox.Start(display, kStepTimeoutMs, &error)) << error;
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
    const std::string window = WaitForWindow(display, "Ovix");
    ASSERT_FALSE(window.empty()) << "no Ovix window";

    const auto property = [&](const std::string& name) {
        return RunToEnd({"xprop", "-id", window, name}, {"DISPLAY=" + display}, kStepTimeoutMs).out;
    };
    // flags, functions, decorations...: functions (MWM_FUNC_MAXIMIZE 0x10) and decorations
    // (MWM_DECOR_MAXIMIZE 0x40) both without maximize.
    const std::string motif = property("_MOTIF_WM_HINTS");
    unsigned flags = 0, functions = 0, decorations = 0;
    ASSERT_EQ(std::sscanf(motif.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %x, %x, %x", &flags, &functions,
                          &decorations),
              3)
        << motif;
    EXPECT_NE(flags & 0x1, 0u) << motif;  // the functions are given
    EXPECT_EQ(functions & 0x11, 0u) << motif;  // neither "all" nor maximize
    EXPECT_EQ(decorations & 0x41, 0u) << motif;
    EXPECT_NE(functions & 0x08, 0u) << motif;  // minimize stays

    // What openbox makes of it, once it has managed the window.
    std::string allowed;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] {
        allowed = property("_NET_WM_ALLOWED_ACTIONS");
        return allowed.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
    })) << allowed;
    EXPECT_NE(allowed.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;
}

}  // namespace
