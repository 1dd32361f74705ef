#include "platform/font.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/utf16.h"

CFont::~CFont() {
    if (m_hObject != nullptr) DeleteObject(m_hObject);
}

BOOL CFont::CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                        BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                        BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
    if (m_hObject != nullptr) return FALSE;
    // Courier is a bitmap face whose smallest cell is 13 pixels at 96 dpi, which the system picks
    // for any smaller request; a scalable face standing in for it would shrink instead. Keep the
    // floor, so that the boxes read as they do in the Linux build.
    if (lpszFacename != nullptr && std::strcmp(lpszFacename, "Courier") == 0 && nHeight > 0) {
        nHeight = std::max(nHeight, 13);
    }
    m_hObject = ::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                              Utf16(lpszFacename ? lpszFacename : "").c_str());
    return m_hObject != nullptr;
}
