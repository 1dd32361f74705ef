#include "desktop/display_check.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool CanReachX11() {
    // Qt would open the same connection a moment later; this one only asks whether it can.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

bool IsWayland(std::string_view name) { return name.substr(0, 7) == "wayland"; }

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string ChosenPlatform(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return argv[i + 1];
    }
    return Env("QT_QPA_PLATFORM");
}

std::string Why(bool askedX11, bool askedWayland) {
    const std::string display = Env("DISPLAY");
    const std::string wayland = Env("WAYLAND_DISPLAY");
    std::string why;
    if (askedX11) why = display.empty() ? "DISPLAY is not set" : "no X server answers on DISPLAY=" + display;
    if (askedWayland) {
        if (!why.empty()) why += ", ";
        why += wayland.empty() ? "WAYLAND_DISPLAY is not set" : "no Wayland compositor answers on WAYLAND_DISPLAY=" + wayland;
    }
    return why;
}

}  // namespace

DisplayCheck CheckDisplay(int argc, char* argv[]) {
    const std::string chosen = ChosenPlatform(argc, argv);
    if (!chosen.empty()) {
        // Qt tries the listed platforms in turn; one it can start, or one we cannot probe
        // (offscreen, vnc, ...), is enough.
        bool askedX11 = false, askedWayland = false;
        for (const std::string& name : Split(chosen)) {
            // Name and arguments, as in "xcb:option".
            const std::string plugin = name.substr(0, name.find(':'));
            if (plugin == "xcb") {
                askedX11 = true;
                if (CanReachX11()) return {};
            } else if (IsWayland(plugin)) {
                askedWayland = true;
                if (const WaylandAnswer answer = AskWaylandCompositor(); answer.reached) return {{}, answer.frames};
            } else {
                return {};
            }
        }
        if (!askedX11 && !askedWayland) return {};
        return {Why(askedX11, askedWayland)};
    }

    // Qt goes to Wayland on its own only where the session says so (WAYLAND_DISPLAY), and then
    // before X11; the compositor is asked only then, so an X11 session never talks to one.
    if (!Env("WAYLAND_DISPLAY").empty()) {
        if (const WaylandAnswer answer = AskWaylandCompositor(); answer.reached) {
            // A compositor we can reach still serves when the X server does not.
            if (Env("DISPLAY").empty() || !CanReachX11()) setenv("QT_QPA_PLATFORM", "wayland", 1);
            return {{}, answer.frames};
        }
    }
    if (!Env("DISPLAY").empty() && CanReachX11()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return {};
    }
    return {Why(true, true)};
}
