// CBitmapButton: a button drawn from bitmaps named after its caption.
#pragma once

#include "platform/win_types.h"
#include "platform/wnd.h"

class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // Loads the program's bitmap by name, and its drawing at twice the size when it has one;
    // FALSE when there is none or it is already loaded.
    BOOL LoadBitmapA(LPCSTR lpszResourceName);

    HBITMAP m_hObject = nullptr;
    HBITMAP m_hObject2x = nullptr;  // for screens at 200%; nullptr when there is none
};

class CBitmapButton : public CWnd {
public:
    // Attaches the dialog's button nID. Its caption names the bitmaps: caption + "U" (up,
    // needed), "D" (down), "F" (focused), "X" (disabled). When the up bitmap loads, the
    // button takes its size, in logical pixels whatever the screen's scale. FALSE when there is
    // no such button or no up bitmap.
    BOOL AutoLoad(UINT nID, CWnd* pParent);

    CBitmap m_bitmap, m_bitmapSel, m_bitmapFocus, m_bitmapDisabled;
};
