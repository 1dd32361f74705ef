// Ovix as a user runs it on a bare X server (no clipboard manager): the copied line can still
// be pasted after the window has closed, until another program copies something.
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <unistd.h>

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
    // keepFd, when given, is left open in Ovix, as a shell leaves a redirection.
    void CopyAndExit(const std::string& position, int keepFd = -1) {
        ChildProcess ovix;
        ASSERT_NO_FATAL_FAILURE(OpenAndCopy(ovix, position, keepFd));
        Xdotool(m_display, {"key", "alt+x"});
        EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
    }

    // Starts Ovix and copies position's line, leaving the window open.
    void OpenAndCopy(ChildProcess& ovix, const std::string& position, int keepFd = -1) {
        // Its standard error, to say what went wrong when no window comes.
        const std::string errPath = testing::TempDir() + "/ovix-stderr.txt";
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(errFd, 0);
        ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"}, keepFd, -1,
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
        // Typed into this window only, whichever window has the focus.
        Xdotool(m_display, {"windowfocus", "--sync", window});
        Xdotool(m_display, {"type", "--delay", "20", position});
        Xdotool(m_display, {"key", "--delay", "50", "Return", "shift+Tab", "space"});
        const std::string expected = CliLine(position);
        std::string pasted;
        EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return (pasted = Paste()) == expected; }))
            << "while open, pasted '" << pasted << "', expected '" << expected << "'";
        // The window's title is the same for both: name it by its id from now on.
        Xdotool(m_display, {"set_window", "--name", "Ovix " + position, window});
    }

    RunResult Copy(const std::string& text) const {
        return RunToEnd({"xclip", "-i", "-selection", "clipboard"}, {"DISPLAY=" + m_display}, kStepTimeoutMs, text);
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

    const RunResult copied = Copy("x\n");
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().empty(); })) << Servers().size() << " servers left";
    EXPECT_EQ(Paste(), "x\n");
}

// What another program copies after the window took the clipboard is never replaced by the
// window's older line, even when it comes in the moment between the window's exit and the
// server's start.
TEST_F(X11ClipboardServer, NeverReplacesALaterCopy) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string text = "copied elsewhere " + std::to_string(round) + "\n";
        ASSERT_NO_FATAL_FAILURE(CopyAndExit("10 0 " + std::to_string(round)));
        EXPECT_EQ(Copy(text).status, 0);
        // The server either found the clipboard taken and ended, or lost it to xclip.
        EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().empty(); })) << Servers().size() << " servers";
        EXPECT_EQ(Paste(), text);
    }
}

// The same, without the race: a server told that the window copied before the last change
// ends at once and leaves the clipboard as it is.
TEST_F(X11ClipboardServer, AServerWithAnOlderTimeEndsAtOnce) {
    ASSERT_EQ(Copy("newer\n").status, 0);
    const RunResult server = RunToEnd({kOvix, kServeOption, "1"}, {"DISPLAY=" + m_display}, kStepTimeoutMs, "older");
    EXPECT_EQ(server.status, 0) << server.err;
    EXPECT_EQ(Paste(), "newer\n");
}

// Two windows copy and exit one right after the other: the later copy stays.
TEST_F(X11ClipboardServer, TheLaterOfTwoWindowsWins) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ChildProcess first, second;
        ASSERT_NO_FATAL_FAILURE(OpenAndCopy(first, "1 2 " + std::to_string(round)));
        ASSERT_NO_FATAL_FAILURE(OpenAndCopy(second, "0 0 " + std::to_string(round + 5)));
        const std::string firstWindow = WaitForWindow(m_display, "Ovix 1 2 " + std::to_string(round));
        const std::string secondWindow = WaitForWindow(m_display, "Ovix 0 0 " + std::to_string(round + 5));
        // The first copies again and exits; the second copies as soon as the first has ended,
        // while the first one's line is being handed over, and exits too.
        Xdotool(m_display, {"windowfocus", "--sync", firstWindow});
        Xdotool(m_display, {"key", "space", "alt+x"});
        Xdotool(m_display, {"windowfocus", "--sync", secondWindow});
        EXPECT_EQ(first.WaitForExit(kStepTimeoutMs), 0);
        Xdotool(m_display, {"key", "space", "alt+x"});
        EXPECT_EQ(second.WaitForExit(kStepTimeoutMs), 0);
        const std::string later = CliLine("0 0 " + std::to_string(round + 5));
        std::string pasted;
        EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().size() == 1 && (pasted = Paste()) == later; }))
            << Servers().size() << " servers, pasted '" << pasted << "'";
        // A server that would replace the later line takes a moment to start: give it the time.
        EXPECT_FALSE(WaitUntil(1500, [&] { return (pasted = Paste()) != later; })) << "pasted '" << pasted << "'";
        ASSERT_EQ(Copy("x\n").status, 0);
        EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().empty(); })) << Servers().size() << " servers";
    }
}

// The server holds none of the window's other descriptors: a pipe left open in the window
// (as a shell's "3>&1" does) ends when the window does.
TEST_F(X11ClipboardServer, KeepsNoneOfTheWindowsDescriptors) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ChildProcess ovix;
    ASSERT_NO_FATAL_FAILURE(OpenAndCopy(ovix, "3 0 0", fds[1]));
    close(fds[1]);
    Xdotool(m_display, {"key", "alt+x"});
    EXPECT_EQ(ovix.WaitForExit(kStepTimeoutMs), 0);
    EXPECT_TRUE(WaitUntil(kStepTimeoutMs, [&] { return Servers().size() == 1; })) << Servers().size() << " servers";
    pollfd end{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&end, 1, kStepTimeoutMs), 1) << "the pipe is still held open";
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 0);
    close(fds[0]);
}

// Started by hand, the server says in one line why it cannot serve, with status 1.
TEST_F(X11ClipboardServer, SaysWhyItCannotServe) {
    const std::string display = "DISPLAY=" + m_display;
    const std::string serve = "exec \"$0\" --serve-clipboard";
    const struct {
        const char* name;
        std::vector<std::string> argv;
        EnvChanges env;
        std::string input, message;
    } cases[] = {
        {"empty", {kOvix, kServeOption}, {display}, "", "standard input is empty: there is no text to keep"},
        {"closed", {"sh", "-c", serve + " <&-", kOvix}, {display}, "", "cannot read standard input: Bad file descriptor"},
        {"a directory", {"sh", "-c", serve + " </", kOvix}, {display}, "", "cannot read standard input: Is a directory"},
        {"over 1 MiB", {kOvix, kServeOption}, {display}, std::string((1 << 20) + 1, 'x'),
         "the text on standard input is longer than 1 MiB"},
        {"no DISPLAY", {kOvix, kServeOption}, {"DISPLAY"}, "line", "cannot open a display (DISPLAY is not set)"},
        {"no server", {kOvix, kServeOption}, {"DISPLAY=:no-such"}, "line",
         "cannot open a display (no X server answers on DISPLAY=:no-such)"},
        {"bad time", {kOvix, kServeOption, "soon"}, {display}, "line", "TIME must be an X server time, a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunToEnd(c.argv, c.env, kStepTimeoutMs, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ovix: --serve-clipboard: " + c.message + "\n");
    }
    EXPECT_TRUE(Servers().empty());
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
