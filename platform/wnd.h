// CWnd: a program object attached to a window of the platform, receiving that window's
// messages through its message map.
#pragma once

#include "platform/menu.h"
#include "platform/message_map.h"
#include "platform/win_types.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Destroys the window and its controls; the object stays.
    virtual BOOL DestroyWindow();

    // Asks the window, through WM_NOTIFY with TTN_NEEDTEXT, for the tip of the child control
    // the pointer rests on, and shows the text it gives.
    void EnableToolTips(BOOL bEnable = TRUE);

    // The window's own menu of window commands (Alt+Space, or a right click on the window's
    // background); nullptr when its styles give it none. bRevert TRUE puts back the standard
    // entries and returns nullptr.
    CMenu* GetSystemMenu(BOOL bRevert) const;

    // Every message the window gets: the map's handler if any, else the default processing.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default creation processing: the window exists by now, nothing is left to do.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // Default window commands: move, size, minimize, maximize, restore, close.
    void OnSysCommand(UINT nID, LPARAM lParam);
};
