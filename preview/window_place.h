// Where the Preview first opens: beside the calculator, on its right, or on its left where the
// screen has no room on the right; narrower where neither side has room for it, so that both
// windows stay whole, and always on the screen.
#pragma once

#include <QRect>
#include <QSize>

// calculator: the calculator's frame; frame: the Preview's frame size, and the narrowest it may
// be; room: the screen's available area. The Preview's frame.
QRect PlaceBeside(const QRect& calculator, const QSize& frame, int narrowest, const QRect& room);
