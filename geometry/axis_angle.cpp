#include "geometry/axis_angle.h"

#include "geometry/format_number.h"

CAxisAngle CAxisAngle::Normalized() const { return {axis.Normalized(), angle}; }

std::string CAxisAngle::Format() const {
    std::string text = axis.Format();
    text += ' ';
    AppendNumber(text, angle);
    return text;
}
