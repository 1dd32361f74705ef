// The faces dialog templates and programs of the original platform ask for, and what this
// system gives in their place.
#pragma once

#include <QFont>

// The font for a requested face: a substitute family when the face is one of the platform's
// own faces, else the face itself; fixedPitch asks for a monospace fallback.
QFont SubstituteFont(const char* face, bool fixedPitch);

// The smallest cell height in pixels the requested face can be drawn with, 0 when it scales
// freely. Courier was a bitmap face whose smallest cell is 13 pixels at 96 dpi; the
// monospace font standing in for it keeps that floor, so that text in it is never smaller
// than the dialog's own.
int SmallestCellHeight(const char* face);
