/*
 * Keeps the one application object in g_app. Its constructor sets it, and its destructor clears it
 * only while it still points to this object. OnHelp walks the active window's child controls and
 * clicks the first enabled button whose caption, without ampersands, is exactly "Help".
 */
#include "platform/win_app.h"

#include <string>

#include "platform/win32/utf16.h"

namespace {

CWinApp* g_app = nullptr;

// Presses the enabled button captioned "Help" (its "&" aside) among the window's controls.
BOOL CALLBACK PressHelpButton(HWND control, LPARAM pressed) {
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    if (_wcsicmp(className, L"Button") != 0 || !IsWindowEnabled(control)) return TRUE;
    wchar_t text[32] = {};
    // Captions longer than 31 characters are cut off, and a cut caption never equals "Help".
    GetWindowTextW(control, text, 32);
    std::wstring caption;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c != L'&') caption += *c;
    }
    if (caption != L"Help") return TRUE;
    SendMessageW(control, BM_CLICK, 0, 0);
    *reinterpret_cast<bool*>(pressed) = true;
    // Returning FALSE stops EnumChildWindows after the first press.
    return FALSE;
}

}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }

void CWinApp::OnHelp() {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr) return;
    bool pressed = false;
    EnumChildWindows(dialog, PressHelpButton, reinterpret_cast<LPARAM>(&pressed));
}
