// Message numbers and notification codes, with the values the original platform gives them, for
// the messages this program sends or handles.
#pragma once

#include "platform/win_types.h"

#ifdef _WIN32

#include <commctrl.h>

#else

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_COPY = 0x0301;

constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;

// WM_COMMAND's notification code in the high word of wParam.
constexpr UINT BN_CLICKED = 0;

// WM_SYSCOMMAND's standard commands; the low four bits are the platform's own.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;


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

// What WM_NOTIFY points to: who sends it and why.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// A tooltip asks its owner for the text of a tool.
constexpr UINT TTN_NEEDTEXT = 0U - 520U;
// TOOLTIPTEXT's uFlags: hdr.idFrom is the tool's window handle, not an identifier.
constexpr UINT TTF_IDISHWND = 0x0001;

// TTN_NEEDTEXT's record. The owner points lpszText at the text (it starts out at the empty
// szText) and may set hinst.
struct TOOLTIPTEXT {
    NMHDR hdr;
    LPCSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

#endif  // _WIN32

// The standard Help command, which F1 sends: the framework's own, not the system's.
constexpr UINT ID_HELP = 0xE146;
