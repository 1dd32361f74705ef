// On X11 a session without XDG_RUNTIME_DIR (su, a bare X server, some SSH setups) is nothing to
// complain about: ovix starts and ends without a word on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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
