// Ovix started where there is no display says so in one line and ends with status 1, not with
// the toolkit's abort.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/ui/ovix_process.h"

namespace {

void ExpectTheOneLine(const RunResult& run) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("cannot open a display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ovix-cli"), std::string::npos) << run.err;
}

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
        ExpectTheOneLine(RunToEnd({kOvix}, env, kStepTimeoutMs));
    }
}

// A compositor's socket that takes the connection and never says a word: the check gives up
// after its deadline instead of waiting for ever.
TEST(NoDisplay, ACompositorThatNeverAnswersIsNoDisplay) {
    char dir[] = "/tmp/ovix-silent-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/silent-0";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Connections wait in the backlog, accepted by nobody.
    ASSERT_EQ(listen(listener, 8), 0);
    const std::string runtime = std::string("XDG_RUNTIME_DIR=") + dir;
    for (const char* platform : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORM=wayland"}) {
        SCOPED_TRACE(platform);
        ExpectTheOneLine(RunToEnd({kOvix}, {"DISPLAY", "WAYLAND_DISPLAY=silent-0", runtime, platform}, kStepTimeoutMs));
    }
    close(listener);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The offscreen platform needs no display: the window tests and scripts run on it.
TEST(NoDisplay, OffscreenStillOpensTheWindow) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(ovix.WaitForExit(1500), -1) << "ended instead of showing its window";
}

// --help and --version answer without a display and without a window; a wrong option or argument
// is refused in one line with status 2; Qt's own options still reach Qt.
TEST(CommandLine, HelpAndVersionNeedNoDisplayAndWrongOptionsAreRefused) {
    const EnvChanges none = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const RunResult help = RunToEnd({kOvix, "--help"}, none, kStepTimeoutMs);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: ovix [options]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    const RunResult version = RunToEnd({kOvix, "--version"}, none, kStepTimeoutMs);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ovix 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {kOvix, "--frobnicate"}, {kOvix, "-x"}, {kOvix, "stray"}, {kOvix, "-platform"}}) {
        const RunResult wrong = RunToEnd(args, none, kStepTimeoutMs);
        EXPECT_EQ(wrong.status, 2) << args[1];
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err.rfind("ovix: ", 0), 0u) << wrong.err;
        EXPECT_TRUE(wrong.err.ends_with("\nTry 'ovix --help' for more information.\n")) << wrong.err;
        EXPECT_EQ(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 2) << wrong.err;
    }
    // Qt's options pass: the window opens on the platform they name.
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix, "-platform", "offscreen", "-style", "Fusion", "-geometry", "400x300+0+0",
                            "-reverse", "--qwindowtitle", "t"},
                           none));
    EXPECT_EQ(ovix.WaitForExit(1500), -1) << "ended instead of showing its window";
}

}  // namespace
