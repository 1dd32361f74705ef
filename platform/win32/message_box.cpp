/*
 * Shows UTF-8 text in a system message box over the active window, with a fixed caption.
 */
#include "platform/win32/message_box.h"

#include <string>

#include "platform/win32/utf16.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType) {
    const std::wstring text = Utf16(lpszText ? lpszText : "");
    return MessageBoxW(GetActiveWindow(), text.c_str(), L"Ovix", nType);
}
