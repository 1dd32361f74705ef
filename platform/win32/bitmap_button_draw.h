// The drawing of a CBitmapButton, which its dialog asks for with WM_DRAWITEM.
#pragma once

#include <windows.h>

// Draws the button's bitmap for its state; false when the item is no bitmap button.
bool DrawBitmapButton(const DRAWITEMSTRUCT* item);
