// Ovix started where there is no display says so in one line and ends with status 1, not with
// the toolkit's abort.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// An X server that takes the connection and never answers its greeting, on a display number of
// the test's own: TCP on loopback (port 6000 + N) or the local socket /tmp/.X11-unix/XN.
class SilentXServer {
public:
    ~SilentXServer() {
        if (m_listener >= 0) close(m_listener);
        if (!m_socket.empty()) unlink(m_socket.c_str());
        if (!m_lock.empty()) unlink(m_lock.c_str());
    }

    // DISPLAY for it, or "" when no number was free.
    std::string StartTcp() {
        for (int n = 100 + getpid() % 300; n < 1000; ++n) {
            const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + n));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 8) == 0) {
                m_listener = listener;
                return "127.0.0.1:" + std::to_string(n);
            }
            close(listener);
        }
        return "";
    }

    std::string StartLocal() {
        mkdir("/tmp/.X11-unix", 01777);
        for (int n = 100 + getpid() % 300; n < 1000; ++n) {
            // The lock file X servers take for their number, so none starts on this one.
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0) continue;
            close(fd);
            m_lock = lock;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 8) == 0) {
                m_listener = listener;
                m_socket = path;
                return ":" + std::to_string(n);
            }
            close(listener);
            unlink(lock.c_str());
            m_lock.clear();
        }
        return "";
    }

private:
    int m_listener = -1;
    std::string m_socket, m_lock;
};

// The window and the clipboard server give up on an X server that never answers, after their
// deadline, with the one line and status 1.
TEST(NoDisplay, AnXServerThatNeverAnswersIsNoDisplay) {
    for (const bool tcp : {true, false}) {
        SilentXServer silent;
        const std::string display = tcp ? silent.StartTcp() : silent.StartLocal();
        ASSERT_FALSE(display.empty());
        const EnvChanges env = {"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        SCOPED_TRACE(display);
        ExpectTheOneLine(RunToEnd({kOvix}, env, kStepTimeoutMs));

        const RunResult server = RunToEnd({kOvix, kServeOption}, env, kStepTimeoutMs, "line\n");
        EXPECT_EQ(server.status, 1);
        EXPECT_EQ(server.err, "ovix: --serve-clipboard: cannot open a display (no X server answers on DISPLAY=" +
                                  display + ")\n");
    }
}

// What the environment names goes into the message with its control characters escaped, so
// the message stays one line and a terminal is sent no escape sequence.
TEST(NoDisplay, ControlCharactersInTheNamesAreEscaped) {
    const std::vector<std::pair<EnvChanges, std::string>> cases = {
        {{"DISPLAY=:9\x1b[31mRED\nsecond line", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
         "DISPLAY=:9\\x1b[31mRED\\x0asecond line"},
        {{"DISPLAY", "WAYLAND_DISPLAY=w\x1b]0;title\x07\xc2\x9b", "QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/nonexistent"},
         "WAYLAND_DISPLAY=w\\x1b]0;title\\x07\\xc2\\x9b"},
        {{"QT_QPA_PLATFORM=no\rsuch"}, "no\\x0dsuch"},
    };
    for (const auto& [env, expected] : cases) {
        SCOPED_TRACE(expected);
        const RunResult run = RunToEnd({kOvix}, env, kStepTimeoutMs);
        ExpectTheOneLine(run);
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    }
}

// A platform no plugin provides: the one line names those that exist, instead of Qt's abort.
TEST(NoDisplay, AnUnknownPlatformNamesTheKnownOnes) {
    const RunResult run = RunToEnd({kOvix}, {"QT_QPA_PLATFORM=bogus"}, kStepTimeoutMs);
    ExpectTheOneLine(run);
    EXPECT_NE(run.err.find("no Qt platform is called bogus; the known ones: "), std::string::npos) << run.err;
    for (const char* known : {"offscreen", "wayland", "xcb"}) EXPECT_NE(run.err.find(known), std::string::npos) << run.err;
}

// The offscreen platform needs no display: the window tests and scripts run on it.
TEST(NoDisplay, OffscreenStillOpensTheWindow) {
    ChildProcess ovix;
    ASSERT_TRUE(ovix.Start({kOvix}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(ovix.WaitForExit(1500), -1) << "ended instead of showing its window";
}

// --help and --version answer without a display and without a window; a wrong option or a second
// file is refused in one line with status 2; Qt's own options still reach Qt.
TEST(CommandLine, HelpAndVersionNeedNoDisplayAndWrongOptionsAreRefused) {
    const EnvChanges none = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const RunResult help = RunToEnd({kOvix, "--help"}, none, kStepTimeoutMs);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: ovix [options] [FILE]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    const RunResult version = RunToEnd({kOvix, "--version"}, none, kStepTimeoutMs);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ovix 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {kOvix, "--frobnicate"}, {kOvix, "-x"}, {kOvix, "one.wrl", "two.wrl"}, {kOvix, "-platform"}}) {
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
