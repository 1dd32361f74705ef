// Dialog units: a template's positions scale with the dialog's font. One horizontal unit is a
// quarter of the font's average letter width, one vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

struct DialogBaseUnits {
    int cx;  // average width of the 52 letters A-Z a-z, rounded
    int cy;  // font height (ascent + descent)
};

DialogBaseUnits BaseUnitsOf(const QFont& dialogFont);

// A rectangle given in dialog units, in pixels.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);
