/*
 * Default message handling for CWnd over a Qt widget. WindowProc offers each message to the
 * message map and otherwise falls back to DefWindowProc, which acts only on the window commands of
 * WM_SYSCOMMAND. Tooltips and the system menu reach only a DialogWindow.
 */
#include "platform/wnd.h"

#include <QWidget>
#include <QWindow>

#include "platform/dialog_window.h"

BOOL CWnd::DestroyWindow() {
    // Deleting the widget deletes its children too; a second call returns FALSE.
    if (m_hWnd == nullptr) return FALSE;
    delete m_hWnd;
    m_hWnd = nullptr;
    return TRUE;
}

void CWnd::EnableToolTips(BOOL bEnable) {
    if (auto* window = qobject_cast<DialogWindow*>(m_hWnd)) window->SetToolTipsEnabled(bEnable != FALSE);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    auto* window = qobject_cast<DialogWindow*>(m_hWnd);
    if (window == nullptr) return nullptr;
    if (bRevert) {
        window->ResetSystemMenu();
        return nullptr;
    }
    return window->SystemMenu();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_SYSCOMMAND || m_hWnd == nullptr) return 0;
    QWindow* handle = m_hWnd->windowHandle();
    // The low four bits are masked off so that only the command picks the case.
    switch (static_cast<UINT>(wParam) & 0xFFF0) {
    case SC_CLOSE:
        // As the close box: the dialog's Cancel.
        WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case SC_MINIMIZE: m_hWnd->showMinimized(); break;
    case SC_MAXIMIZE: m_hWnd->showMaximized(); break;
    case SC_RESTORE: m_hWnd->showNormal(); break;
    // Moving and sizing are the window manager's; where there is none they do nothing.
    case SC_MOVE:
        if (handle) handle->startSystemMove();
        break;
    case SC_SIZE:
        // Resizing starts from the bottom-right corner.
        if (handle) handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    default: break;
    }
    return 0;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
