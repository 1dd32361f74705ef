// CWnd: a program object attached to a window of the platform, receiving that window's
// messages through its message map.
#pragma once

#include "platform/message_map.h"
#include "platform/win_types.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Destroys the window and its controls; the object stays.
    virtual BOOL DestroyWindow();

    // Every message the window gets: the map's handler if any, else the default processing.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default creation processing: the window exists by now, nothing is left to do.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
};
