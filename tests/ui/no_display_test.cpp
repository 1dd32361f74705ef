// Ovix started where there is no display says so in one line and ends with status 1, not with
// the toolkit's abort.
#include <gtest/gtest.h>

#include "tests/ui/ovix_process.h"

namespace {

TEST(NoDisplay, SaysSoInOneLineAndPointsToTheCommandLineTool) {
    const std::vector<std::pair<const char*, EnvChanges>> cases = {
        {"nothing set", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}},
        {"no X server on :987", {"DISPLAY=:987", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}},
        {"X11 asked for, none there", {"DISPLAY=:987", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"}},
        {"Wayland asked for, none there",
         {"DISPLAY", "WAYLAND_DISPLAY=ovix-test-none", "QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/nonexistent"}},
    };
    for (const auto& [name, env] : cases) {
        SCOPED_TRACE(name);
        const RunResult run = RunToEnd({kOvix}, env, kStepTimeoutMs);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find("cannot open a display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ovix-cli"), std::string::npos) << run.err;
    }
}

// The offscreen platform needs no display: the window tests and scripts run on it.
TEST(NoDisplay, OffscreenStillOpensTheWindow) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(ovix.WaitForExit(1500), -1) << "ended instead of showing its window";
}

}  // namespace
