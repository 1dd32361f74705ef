// CFont: a font object the program creates and deletes, handed to controls by WM_SETFONT.
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
// CreateFontA's pitch and family byte.
constexpr BYTE DEFAULT_PITCH = 0x00;
constexpr BYTE FIXED_PITCH = 0x01;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
#endif

class CFont {
public:
    CFont() = default;
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // nHeight > 0 is the cell height in pixels, < 0 the character height, 0 the default size.
    // Faces this system does not have are replaced as font_substitutes.h says.
    BOOL CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                     BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                     BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                     BYTE nPitchAndFamily, LPCSTR lpszFacename);

    operator HFONT() const { return m_hObject; }

    HFONT m_hObject = nullptr;
};
