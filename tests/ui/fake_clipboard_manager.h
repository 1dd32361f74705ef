// A stand-in for a desktop's clipboard manager: it owns CLIPBOARD_MANAGER on an X display and
// answers each hand-over request (SAVE_TARGETS) at once, counting them.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <xcb/xcb.h>

class FakeClipboardManager {
public:
    FakeClipboardManager() = default;
    FakeClipboardManager(const FakeClipboardManager&) = delete;
    FakeClipboardManager& operator=(const FakeClipboardManager&) = delete;
    ~FakeClipboardManager();

    bool Start(const std::string& display, std::string* error);
    int HandOvers() const { return m_handOvers; }

private:
    void Serve();

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_saveTargets = XCB_NONE;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_handOvers{0};
    std::thread m_thread;
};
