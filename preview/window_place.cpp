#include "preview/window_place.h"

#include <algorithm>

namespace {
constexpr int kGap = 8;

// The start of a span of length inside [low, high], or low when it is longer.
int Within(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length + 1)); }
}  // namespace

QRect PlaceBeside(const QRect& calculator, const QSize& frame, int narrowest, const QRect& room) {
    const int right = calculator.right() + 1 + kGap;
    const int roomRight = room.right() - right + 1, roomLeft = calculator.left() - kGap - room.left();
    int width = frame.width(), x = right;
    if (roomRight < width) {
        if (roomLeft >= width) {
            x = calculator.left() - kGap - width;
        } else {
            // Neither side has room for it: narrower on the roomier side, over the calculator
            // only where it cannot be narrower still.
            const bool onRight = roomRight >= roomLeft;
            width = std::max(std::min(width, narrowest), onRight ? roomRight : roomLeft);
            x = onRight ? room.right() - width + 1 : room.left();
        }
    }
    width = std::min(width, room.width());
    const int height = std::min(frame.height(), room.height());
    return {Within(x, width, room.left(), room.right()), Within(calculator.top(), height, room.top(), room.bottom()), width,
            height};
}
