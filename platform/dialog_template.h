// A dialog template: the caption, font, size and styles of a dialog and every control in it,
// positions in dialog units. Templates are data kept with the program's resources.
#pragma once

#include <span>

#include "platform/win_types.h"

struct DialogControl {
    int id;
    const char* className;  // "Button", "Edit" or "Static"
    const char* text;       // caption; for an SS_ICON static, "#<icon id>"
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    const char* caption;
    const char* fontFace;
    int pointSize;
    int weight;  // 0: the face's default
    bool italic;
    int charSet;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    std::span<const DialogControl> controls;  // in tab order
};
