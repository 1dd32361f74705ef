#include "platform/win32/key_shortcut.h"

#include <vector>

namespace {

struct Shortcut {
    HWND window;
    UINT virtualKey;
    std::function<void()> action;
};

std::vector<Shortcut>& Shortcuts() {
    static std::vector<Shortcut> shortcuts;
    return shortcuts;
}

}  // namespace

void InstallKeyShortcut(HWND window, UINT virtualKey, std::function<void()> action) {
    Shortcuts().push_back({window, virtualKey, std::move(action)});
}

bool RunKeyShortcut(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    std::vector<Shortcut>& shortcuts = Shortcuts();
    // A window that is gone takes no more keys; its handle may come back for another window.
    std::erase_if(shortcuts, [](const Shortcut& shortcut) { return !IsWindow(shortcut.window); });
    for (const Shortcut& shortcut : shortcuts) {
        const bool inWindow = message.hwnd == shortcut.window || IsChild(shortcut.window, message.hwnd);
        if (inWindow && shortcut.virtualKey == message.wParam) {
            // A copy: the action may install another shortcut.
            const std::function<void()> action = shortcut.action;
            action();
            return true;
        }
    }
    return false;
}
