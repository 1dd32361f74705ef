// Message numbers and notification codes, with the values the original platform gives them, for
// the messages this program sends or handles.
#pragma once

#include "platform/win_types.h"

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_COPY = 0x0301;

constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;

// WM_COMMAND's notification code in the high word of wParam.
constexpr UINT BN_CLICKED = 0;

// WM_SETICON's wParam.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// What WM_CREATE carries: the window being created and its caption.
struct CREATESTRUCT {
    HWND hwndParent;
    LPCSTR lpszName;
    DWORD style;
};
using LPCREATESTRUCT = CREATESTRUCT*;
