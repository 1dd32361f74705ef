#include "platform/wayland_frames.h"

#include <cstdlib>
#include <cstring>
#include <wayland-client.h>

#include "platform/caption_bar.h"

namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

void ChooseWaylandFrames() {
    const char* handedOver = std::getenv("WAYLAND_SOCKET");
    if (handedOver != nullptr && handedOver[0] != '\0') return;
    // Qt opens its own connection a moment later; this one only reads the compositor's list.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return;
    bool serverFrames = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &serverFrames);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered || serverFrames) return;
    // Only Qt's Wayland plugin reads this; under X11 it changes nothing.
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
    SetDrawOwnCaptions(true);
}
