#include "platform/wnd.h"

#include <commctrl.h>

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    const BOOL destroyed = ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return destroyed;
}

namespace {

BOOL CALLBACK AddTool(HWND control, LPARAM toolTip) {
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // The window asks for each text when it is shown (TTN_NEEDTEXT); the tooltip watches the
    // control's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(reinterpret_cast<HWND>(toolTip), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    return TRUE;
}

}  // namespace

void CWnd::EnableToolTips(BOOL bEnable) {
    if (m_hWnd == nullptr || !bEnable) return;
    // A tooltip that may take the focus keeps it once it has shown, under window managers that
    // give it to any new window: then no key reaches the dialog again, not even Escape.
    HWND toolTip = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (toolTip == nullptr) return;
    EnumChildWindows(m_hWnd, AddTool, reinterpret_cast<LPARAM>(toolTip));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    // As the framework's own: a temporary object for the system's menu, valid until the next call.
    static CMenu menu;
    menu.m_hMenu = m_hWnd != nullptr ? ::GetSystemMenu(m_hWnd, bRevert) : nullptr;
    if (bRevert || menu.m_hMenu == nullptr) return nullptr;
    return &menu;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// The system's default for the window commands (move, size, minimize, close...); every other
// message the dialog manager handles itself once the map has not taken it.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SYSCOMMAND || m_hWnd == nullptr) return 0;
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
