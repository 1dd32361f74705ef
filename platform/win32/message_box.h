// A message for the user in a box of the system's, over the active window.
#pragma once

#include <windows.h>

// The button the box was closed with (IDOK...).
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK | MB_ICONINFORMATION);
