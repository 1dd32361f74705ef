// CMenu: a menu of the platform, here only a window's system menu.
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_SEPARATOR = 0x0800;
#endif

class CMenu {
public:
    // Adds a separator (MF_SEPARATOR) or a command with that identifier and text, in which
    // "&" marks the mnemonic and a tab starts the shortcut's text.
    BOOL AppendMenuA(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);

    HMENU m_hMenu = nullptr;
};
