/*
 * Maps requested face names, compared case-insensitively, onto Qt's general or fixed system font,
 * and scales a face's smallest bitmap cell from 96 dpi to the primary screen.
 */
#include "platform/font_substitutes.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <strings.h>

namespace {

struct Substitute {
    const char* face;
    QFontDatabase::SystemFont systemFont;
    int smallestCellAt96Dpi;
};

// A smallestCellAt96Dpi of 0 means the face scales freely; only Courier has a floor.
constexpr Substitute kSubstitutes[] = {
    {"MS Sans Serif", QFontDatabase::GeneralFont, 0},
    {"MS Shell Dlg", QFontDatabase::GeneralFont, 0},
    {"System", QFontDatabase::GeneralFont, 0},
    {"Courier", QFontDatabase::FixedFont, 13},
    {"Courier New", QFontDatabase::FixedFont, 0},
};

const Substitute* Find(const char* face) {
    if (face == nullptr) return nullptr;
    for (const Substitute& s : kSubstitutes) {
        if (strcasecmp(s.face, face) == 0) return &s;
    }
    return nullptr;
}

}  // namespace

QFont SubstituteFont(const char* face, bool fixedPitch) {
    if (const Substitute* s = Find(face)) return QFontDatabase::systemFont(s->systemFont);
    // An unknown face keeps its own name unless monospace is asked for or the name is null or
    // empty, which give the matching system font.
    if (fixedPitch || face == nullptr || *face == '\0') {
        return QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    }
    QFont font(QString::fromLocal8Bit(face));
    return font;
}

int SmallestCellHeight(const char* face) {
    const Substitute* s = Find(face);
    if (s == nullptr || s->smallestCellAt96Dpi == 0) return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Rounds to the nearest pixel: at 144 dpi, Courier's 13 becomes 13 * 1.5 + 0.5 = 20.
    return static_cast<int>(s->smallestCellAt96Dpi * dpi / 96.0 + 0.5);
}
