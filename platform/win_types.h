// The platform's basic types and handles. A handle is the Qt object behind it; code outside this
// folder only passes handles along and never looks inside them. On Windows the types, handles and
// identifiers are the system's own, from its headers.
#pragma once

#include <cstdint>
#include <string>

// Text is 8-bit: the locale's encoding, UTF-8 on Linux; UTF-8 in the Windows build too, which
// turns it into the system's UTF-16 wherever a text meets a window.
using CString = std::string;

#ifdef _WIN32

#include <windows.h>

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#else

class QWidget;
class QFont;
class QIcon;
class QPixmap;
class QMenu;

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LPCSTR = const char*;
using LPSTR = char*;

using HWND = QWidget*;
using HFONT = QFont*;
using HICON = QIcon*;
using HBITMAP = QPixmap*;
using HMENU = QMenu*;
struct ResourceModule;
using HINSTANCE = const ResourceModule*;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}

// A resource is named either by text or by a 16-bit number smuggled in the pointer.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
constexpr bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

// Standard command identifiers of dialog buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

#endif  // _WIN32
