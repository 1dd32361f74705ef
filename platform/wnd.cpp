#include "platform/wnd.h"

#include <QWidget>

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    delete m_hWnd;
    m_hWnd = nullptr;
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }
