/*
 * CreateFontA turns the platform's font arguments into a heap QFont on a substituted face, sized
 * against the face's smallest cell; the CFont owns it until destruction.
 */
#include "platform/font.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

#include "platform/font_substitutes.h"

namespace {

// The largest pixel size whose cell (ascent + descent) fits in the given height.
int PixelSizeForCell(QFont font, int cellHeight) {
    // Counts down from cellHeight until the metrics fit; it stops at 1 even when nothing fits, and
    // returns cellHeight unchanged when that is 1 or less.
    int pixelSize = cellHeight;
    for (; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= cellHeight) break;
    }
    return pixelSize;
}

}  // namespace

CFont::~CFont() { delete m_hObject; }

BOOL CFont::CreateFontA(int nHeight, int /*nWidth*/, int /*nEscapement*/, int /*nOrientation*/,
                        int nWeight, BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE /*nCharSet*/,
                        BYTE /*nOutPrecision*/, BYTE /*nClipPrecision*/, BYTE /*nQuality*/,
                        BYTE nPitchAndFamily, LPCSTR lpszFacename) {
    // A CFont is created once; a second call fails and keeps the first font.
    if (m_hObject != nullptr) return FALSE;
    const bool fixedPitch = (nPitchAndFamily & 0x03) == FIXED_PITCH || (nPitchAndFamily & 0xF0) == FF_MODERN;
    QFont font = SubstituteFont(lpszFacename, fixedPitch);
    if (fixedPitch) font.setStyleHint(QFont::TypeWriter);
    if (nHeight > 0) {
        const int cell = std::max(nHeight, SmallestCellHeight(lpszFacename));
        font.setPixelSize(PixelSizeForCell(font, cell));
    } else if (nHeight < 0) {
        // A character height becomes the pixel size, but never below the size for the face's
        // smallest cell; height 0 keeps the substitute's default size.
        font.setPixelSize(std::max(-nHeight, PixelSizeForCell(font, SmallestCellHeight(lpszFacename))));
    }
    if (nWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(nWeight, 1, 1000)));
    font.setItalic(bItalic != 0);
    font.setUnderline(bUnderline != 0);
    font.setStrikeOut(cStrikeOut != 0);
    m_hObject = new QFont(font);
    return TRUE;
}
