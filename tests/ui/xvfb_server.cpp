#include "tests/ui/xvfb_server.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

bool XvfbServer::Start(int timeoutMs, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    // -displayfd: the server takes the first free display and writes its number there.
    // -noreset: by default the server resets when its last client leaves, and a client that
    // connects during the reset is refused; a test's helpers come and go, so that happens.
    const bool started = m_process.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0",
                                          "1024x768x24", "-nolisten", "tcp"},
                                         {}, fds[1]);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        *error = "fork failed";
        return false;
    }

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not report a display within " + std::to_string(timeoutMs) +
                 " ms (is the xvfb package installed? make test installs it)";
        return false;
    }
    m_display = std::stoi(number);
    return true;
}
