/*
 * Starts weston nested on an X display, with a runtime directory and settings file of its own, and
 * waits until its Wayland socket accepts a connection. Start must succeed before ClientEnv is
 * used, since ClientEnv hands clients that same runtime directory and socket name. The destructor
 * stops the process and removes the directory with everything in it.
 */
#include "tests/ui/weston_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool Accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address{} zeroed sun_path, so a path shorter than it keeps its terminating zero; a path that
    // would fill it is refused rather than cut short.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A successful connect means weston is listening, not just that the socket file exists; the
    // descriptor is closed either way, so repeated polling leaks none.
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

}  // namespace

bool WestonServer::Start(const std::string& xDisplay, int width, int height, int timeoutMs, std::string* error) {
    // mkdtemp makes it mode 0700, as a runtime directory must be.
    char dir[] = "/tmp/ovix-weston-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        *error = "mkdtemp failed";
        return false;
    }
    m_runtimeDir = dir;
    // Its own settings: no on-screen keyboard popping up over the window when a box takes the
    // focus, and no animations, so that a window stands where it first shows.
    const std::string config = m_runtimeDir + "/weston.ini";
    if (FILE* ini = std::fopen(config.c_str(), "w")) {
        std::fputs("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                   "[input-method]\npath=\n",
                   ini);
        std::fclose(ini);
    }
    m_socket = "ovix-test-" + std::to_string(getpid());
    const bool started = m_process.Start({"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + m_socket,
                                          "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                          "--idle-time=0", "--config=" + config},
                                         {"DISPLAY=" + xDisplay, "XDG_RUNTIME_DIR=" + m_runtimeDir, "WAYLAND_DISPLAY"});
    if (!started) {
        *error = "fork failed";
        return false;
    }
    // A successful start only means the process was launched, so readiness is polled by connecting
    // until the timeout.
    if (!WaitUntil(timeoutMs, [&] { return Accepts(m_runtimeDir + "/" + m_socket); })) {
        *error = "weston did not open its socket within " + std::to_string(timeoutMs) +
                 " ms (is the weston package installed? make test installs it)";
        return false;
    }
    return true;
}

EnvChanges WestonServer::ClientEnv() const {
    return {"XDG_RUNTIME_DIR=" + m_runtimeDir, "WAYLAND_DISPLAY=" + m_socket, "DISPLAY"};
}

WestonServer::~WestonServer() {
    m_process.Stop();
    // Empty when mkdtemp failed or Start never ran, so nothing is removed then.
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_runtimeDir, ignored);
    }
}
