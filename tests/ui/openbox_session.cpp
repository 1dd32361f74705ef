/*
 * Starts an openbox window manager on a given X display, with its own empty settings folder, and
 * stops it again. Start forks: the child sends its output to a log in that folder and runs
 * openbox, while the parent polls the display every 50 ms until a manager announces itself, the
 * child exits, or the deadline passes. The destructor ends the process and removes the folder.
 */
#include "tests/ui/openbox_session.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether a window manager has announced itself on the display's root window.
bool ManagerRunning(const std::string& display) {
    const std::string command = "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return false;
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    pclose(out);
    // xprop prints "window id" only when the property is set; its errors are discarded, so an
    // unset property or an unreachable display both read as false.
    return text.find("window id") != std::string::npos;
}

std::string ReadLog(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool OpenboxSession::Start(const std::string& display, int timeoutMs, std::string* error) {
    // Its own settings folder, empty: the defaults, whatever the user running the tests has.
    char pattern[] = "/tmp/ovix-openbox-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        *error = "mkdtemp failed";
        return false;
    }
    m_configHome = pattern;
    m_pid = fork();
    if (m_pid == 0) {
        // What it says goes to a file, so that a failed start can tell why.
        const int log = open((m_configHome + "/openbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
        setenv("XDG_CACHE_HOME", m_configHome.c_str(), 1);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the atexit handlers and buffer flushes
        // copied from the parent.
        _exit(127);
    }
    if (m_pid < 0) {
        *error = "fork failed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ManagerRunning(display)) {
        // The child is already reaped here, so m_pid is cleared and the destructor sends no signal
        // to a pid that may be reused.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            *error = "openbox exited at once (is the openbox package installed? make test installs it): " +
                     ReadLog(m_configHome + "/openbox.log");
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "openbox did not start managing " + display + " within " + std::to_string(timeoutMs) + " ms";
            // m_pid stays set, so the destructor still ends the openbox that is running but not
            // yet managing.
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

OpenboxSession::~OpenboxSession() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        bool ended = false;
        // 50 polls of 100 ms give openbox about five seconds to exit on SIGTERM before SIGKILL.
        for (int i = 0; i < 50 && !ended; ++i) {
            ended = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(m_pid, SIGKILL);
            // The blocking wait reaps the killed child so no zombie is left.
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (!m_configHome.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_configHome, ignored);
    }
}
