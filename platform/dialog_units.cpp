/*
 * Derives a dialog font's base units and scales template rectangles by them into pixels.
 */
#include "platform/dialog_units.h"

#include <QFontMetrics>

namespace {

// value * numerator / denominator, rounded to nearest as the platform's MulDiv does.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Adding half the denominator rounds halves away from zero: MulDiv(6,7,4) is 44/4 = 11, and
    // MulDiv(-6,7,4) is -11.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width/26 is twice the average letter width, so halving with +1 rounds it: 364 pixels give
    // 14, then 7.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    // With cx 7 and cy 16, x 10 becomes 18 and y 8 becomes 16.
    return QRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(cx, units.cx, 4), MulDiv(cy, units.cy, 8));
}
