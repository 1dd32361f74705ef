#include "desktop/wayland_frames.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// Long enough for a compositor on a loaded machine, short enough that a silent socket does not
// look like a hung program.
constexpr std::chrono::milliseconds kAnswerDeadline{3000};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The socket connected by hand: libwayland-client's own connect complains on stderr when
// XDG_RUNTIME_DIR is unset, where a plain "no" is the answer.
int ConnectSocket() {
    std::string path = Env("WAYLAND_DISPLAY");
    if (path.empty()) path = "wayland-0";
    if (path[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return -1;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }

constexpr wl_callback_listener kDoneListener = {OnDone};

// wl_display_roundtrip with a deadline: waits for the reply to a sync request, which comes after
// every global the registry announces.
bool RoundtripBefore(wl_display* display, std::chrono::steady_clock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kDoneListener, &done);
    bool ok = true;
    while (ok && !done) {
        if (wl_display_prepare_read(display) != 0) {
            ok = wl_display_dispatch_pending(display) >= 0;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display);
            continue;
        }
        if (ready <= 0) {
            wl_display_cancel_read(display);
            ok = false;
            break;
        }
        ok = wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
    }
    wl_callback_destroy(callback);
    return ok && done;
}

}  // namespace

WaylandAnswer AskWaylandCompositor() {
    const std::string handedOver = Env("WAYLAND_SOCKET");
    if (!handedOver.empty()) return {true, WaylandFrames::kNotAsked};
    const int fd = ConnectSocket();
    if (fd < 0) return {};
    // Qt opens its own connection a moment later; this one only reads the compositor's list.
    wl_display* display = wl_display_connect_to_fd(fd);
    if (display == nullptr) {
        close(fd);
        return {true, WaylandFrames::kNotAsked};
    }
    bool serverFrames = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &serverFrames);
    const bool answered = RoundtripBefore(display, std::chrono::steady_clock::now() + kAnswerDeadline);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);  // closes fd
    if (!answered) return {false, WaylandFrames::kNotAsked};
    return {true, serverFrames ? WaylandFrames::kDrawnByCompositor : WaylandFrames::kLeftToClients};
}
