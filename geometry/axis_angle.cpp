#include "geometry/axis_angle.h"

#include "geometry/format_number.h"

CAxisAngle CAxisAngle::Normalized() const { return {axis.Normalized(), angle}; }

std::string CAxisAngle::Format() const {
    std::string text;
    AppendFormat(text);
    return text;
}

void CAxisAngle::AppendFormat(std::string& out) const {
    axis.AppendFormat(out);
    out += ' ';
    AppendNumber(out, angle);
}
