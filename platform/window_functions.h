// The window functions the program calls on a control or dialog by its handle.
#pragma once

#include "platform/win_types.h"

// On Windows these are the system's own.
#ifndef _WIN32

// The control of a dialog with that identifier, or nullptr.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// A control's identifier; 0 for a window that is not a dialog control.
int GetDlgCtrlID(HWND hWnd);

// Handles exactly these messages: WM_SETFONT (wParam the font, lParam TRUE to redraw),
// WM_SETICON (wParam ICON_BIG or ICON_SMALL, lParam the icon),
// and on an edit control EM_SETSEL (start, end; end -1 is the end of the text, start -1
// removes the selection), EM_SCROLLCARET and WM_COPY (the selection onto the clipboard as
// plain text). Any other message returns 0 and does nothing.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

#endif  // _WIN32
