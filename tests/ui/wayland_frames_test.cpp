// Who draws the frames on Wayland, asked of a compositor of the test's own that offers server-
// side decorations or not: Qt's title bar goes, and the dialogs draw their caption, only when
// the compositor draws no frames and is there to ask.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <wayland-server.h>

#include "platform/caption_bar.h"
#include "desktop/wayland_frames.h"

namespace {

// Only the name counts: clients are never expected to bind it.
const wl_interface kDecorationManager = {"zxdg_decoration_manager_v1", 1, 0, nullptr, 0, nullptr};

void BindNothing(wl_client*, void*, uint32_t, uint32_t) {}

// A compositor that has nothing but its registry, served from a thread, on a socket in a
// runtime directory of its own.
class RegistryOnlyCompositor {
public:
    RegistryOnlyCompositor(const std::string& runtimeDir, bool serverFrames) : m_display(wl_display_create()) {
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        m_socket = wl_display_add_socket_auto(m_display);
        if (serverFrames) wl_global_create(m_display, &kDecorationManager, 1, nullptr, BindNothing);
        m_thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(m_display);
            while (!m_stop) {
                wl_event_loop_dispatch(loop, 50);
                wl_display_flush_clients(m_display);
            }
        });
    }
    ~RegistryOnlyCompositor() {
        m_stop = true;
        m_thread.join();
        wl_display_destroy(m_display);
    }
    const char* Socket() const { return m_socket; }

private:
    wl_display* m_display;
    const char* m_socket = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(WaylandFrames, QtTitleBarGoesOnlyWhereTheCompositorDrawsNoFrames) {
    enum class Compositor { kDrawsFrames, kDrawsNoFrames, kNotThere };
    char dir[] = "/tmp/ovix-frames-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const Compositor compositor : {Compositor::kDrawsFrames, Compositor::kDrawsNoFrames, Compositor::kNotThere}) {
        SCOPED_TRACE(static_cast<int>(compositor));
        unsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
        SetDrawOwnCaptions(false);
        {
            RegistryOnlyCompositor server(dir, compositor == Compositor::kDrawsFrames);
            ASSERT_NE(server.Socket(), nullptr);
            setenv("WAYLAND_DISPLAY", compositor == Compositor::kNotThere ? "no-such-socket" : server.Socket(), 1);
            ChooseCaptions(AskWaylandCompositor().frames);
        }
        const bool ownCaptions = compositor == Compositor::kDrawsNoFrames;
        EXPECT_EQ(DrawsOwnCaptions(), ownCaptions);
        EXPECT_EQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION") != nullptr, ownCaptions);
    }
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
