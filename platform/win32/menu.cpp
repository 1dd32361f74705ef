#include "platform/menu.h"

#include "platform/win32/utf16.h"

BOOL CMenu::AppendMenuA(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    if (m_hMenu == nullptr) return FALSE;
    if (nFlags & MF_SEPARATOR) return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, nullptr);
    // The texts are UTF-8 ("&Preview…"), which the 8-bit call would read in the system's code page.
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, Utf16(lpszNewItem ? lpszNewItem : "").c_str());
}
