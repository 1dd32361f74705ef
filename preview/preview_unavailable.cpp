// The Preview in the Windows build: it draws with Coin3D and Qt, which the build has not, so F3
// and the system menu's entry say so in one line, and the calculator keeps its own two decimals.
#include "preview/preview.h"

#include "platform/win32/key_shortcut.h"
#include "platform/win32/message_box.h"

namespace {
constexpr const char* kPreviewIsLinuxOnly = "The Preview is part of the Linux build of Ovix.";
}

void InstallPreviewShortcut(HWND calculator, std::function<void()> open) {
    InstallKeyShortcut(calculator, VK_F3, std::move(open));
}

void OpenPreviewWhenShown(HWND, std::function<void()>) {}

void ShowPreview(HWND, const std::string&, const std::string&, const std::string&, const std::string&) {
    AfxMessageBox(kPreviewIsLinuxOnly);
}

int PreviewDigits() { return 2; }

bool PreviewShortNumbers() { return false; }

void UpdatePreview(const std::string&, const std::string&, const std::string&) {}
