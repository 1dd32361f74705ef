/*
 * Reads and writes an axis-angle rotation as the text x y z angle.
 */
#include "geometry/axis_angle.h"

#include "geometry/classic_decimal.h"
#include "geometry/format_number.h"
#include "geometry/tokens.h"

CAxisAngle CAxisAngle::Normalized() const { return {axis.Normalized(), angle}; }

bool CAxisAngle::Parse(std::string_view text) {
    // Cleared first, so fewer than four tokens leave the unread ones zero and return false.
    axis = CVector3();
    angle = 0.0;
    double* const slots[] = {&axis.x, &axis.y, &axis.z, &angle};
    int filled = 0;
    ForEachToken(text, [&](std::string_view token) {
        *slots[filled++] = ClassicDecimal(token);
        // False after the fourth token ends the walk, keeping filled within the four slots.
        return filled < 4;
    });
    return filled == 4;
}

std::string CAxisAngle::Format(int decimals) const {
    std::string text;
    AppendFormat(text, decimals);
    return text;
}

void CAxisAngle::AppendFormat(std::string& out, int decimals) const {
    axis.AppendFormat(out, decimals);
    out += ' ';
    AppendNumber(out, angle, decimals);
}
