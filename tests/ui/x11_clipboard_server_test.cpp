// Ovix as a user runs it on a bare X server (no clipboard manager): the copied line can still
// be pasted after the window has closed, until another program copies something.
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "tests/ui/fake_clipboard_manager.h"
#include "tests/ui/ovix_process.h"
#include "tests/ui/process_list.h"
#include "tests/ui/xvfb_server.h"

namespace {

class X11ClipboardServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_xvfb.Start(kStepTimeoutMs, &error)) << error;
        m_display = m_xvfb.Display();
    }
    void TearDown() override {
        for (pid_t pid : Servers()) kill(pid, SIGKILL);
    }

    std::vector<pid_t> Servers() const { return ProcessesWith(kServeOption, "DISPLAY=" + m_display); }

    std::string Paste() const {
        return RunToEnd({"xclip", "-o", "-selection", "clipboard"}, {"DISPLAY=" + m_display}, kStepTimeoutMs).out;
    }

    // Starts Ovix, types position over the selected Position text, Update (Enter), Copy
    // (Shift+Tab goes back round to it, Space presses it), and Exit (Alt+X).
    void CopyAndExit(const std::string& position) {
        ChildProcess ovix;
        // Its standard error, to say what went wrong when no window comes.
        const std::string errPath = testing::TempDir() + "/ovix-stderr.txt";
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(errFd, 0);
        ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"}, -1, -1,
                               errFd));
        close(errFd);
        const std::string window = WaitForWindow(m_display, "Ovix");
        if (window.empty()) {
            std::stringstream err;
            err << std::ifstream(errPath).rdbuf();
            const int status = ovix.WaitForExit(0);
            FAIL() << "no Ovix window; ovix "
                   << (status == -1 ? std::string("runs or died of a signal") : "ended with " + std::to_string(status))
                   << ", its standard error: '" << err.str() << "'";
        }
        Xdotool(m_display, {"windowfocus", "--sync", window});
        Xdotool(m_display, {"type", "--delay", "20", position});
        Xdotool(m_display, {"key", "--delay", "50", "Return", "shift+Tab", "space"});
        const std::string expected = CliLine(position);
        std::string pasted;
        EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return (pasted = Paste()) == expected; }))
            << "while open, pasted '" << pasted << "', expected '" << expected << "'";
        Xdotool(m_display, {"key", "alt+x"});
        EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
    }

    XvfbServer m_xvfb;
    std::string m_display;
};

TEST_F(X11ClipboardServer, KeepsTheLineAfterExitUntilAnotherProgramCopies) {
    ASSERT_NO_FATAL_FAILURE(CopyAndExit("10 0 0"));
    const std::string first = CliLine("10 0 0");
    std::string pasted;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return (pasted = Paste()) == first; })) << "pasted '" << pasted << "'";
    EXPECT_EQ(Servers().size(), 1u);

    // A second Copy and Exit: the newer server takes over, the older one ends.
    ASSERT_NO_FATAL_FAILURE(CopyAndExit("0 0 7"));
    const std::string second = CliLine("0 0 7");
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return (pasted = Paste()) == second; })) << "pasted '" << pasted << "'";
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().size() == 1; })) << Servers().size() << " servers";

    const RunResult copied = RunToEnd({"xclip", "-i", "-selection", "clipboard"}, {"DISPLAY=" + m_display},
                                      kStepTimeoutMs, "x\n");
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().empty(); })) << Servers().size() << " servers left";
    EXPECT_EQ(Paste(), "x\n");
}

// With a clipboard manager running, Qt hands the text over to it and Ovix starts no server.
TEST_F(X11ClipboardServer, LeavesTheLineToARunningClipboardManager) {
    FakeClipboardManager manager;
    std::string error;
    ASSERT_TRUE(manager.Start(m_display, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(CopyAndExit("10 0 0"));
    EXPECT_EQ(manager.HandOvers(), 1);
    // A server would have been started before Ovix ended; give it the time to show up.
    EXPECT_FALSE(WaitUntil(1000, [&] { return !Servers().empty(); })) << "a server started";
}

}  // namespace
