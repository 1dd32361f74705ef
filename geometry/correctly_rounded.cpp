#include "geometry/correctly_rounded.h"

#include <cmath>
#include <limits>

#include "geometry/double_double.h"
#include "geometry/exact_trig.h"
#include "geometry/trig_approximation.h"
#include "geometry/trig_constants.h"

// The fast path answers unless its rounding test fails (about once in ten thousand calls);
// then the exact path does. Tiny arguments are answered here: below 2^-26, sin x and x differ by
// less than x^3/6, under a quarter of x's last unit, and cos x rounds to 1 below 2^-27.
namespace cr {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The double nearest a double-double constant (its parts are at most 2^-106 apart from it).
constexpr double Nearest(DoubleDouble v) { return v.hi + v.lo; }

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < 0x1p-26) return x;
    double out;
    if (RoundsTo(ApproximateSin(x), out)) return out;
    return ExactSin(x);
}

double cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < 0x1p-27) return 1.0;
    double out;
    if (RoundsTo(ApproximateCos(x), out)) return out;
    return ExactCos(x);
}

SinAndCos sincos(double x) {
    if (!std::isfinite(x)) return {kNaN, kNaN};
    if (std::fabs(x) < 0x1p-27) return {x, 1.0};
    TrigApproximation sinApproximation, cosApproximation;
    ApproximateSinCos(x, sinApproximation, cosApproximation);
    SinAndCos out;
    if (!RoundsTo(sinApproximation, out.sin)) out.sin = ExactSin(x);
    if (!RoundsTo(cosApproximation, out.cos)) out.cos = ExactCos(x);
    return out;
}

double acos(double x) {
    if (x == 1.0) return 0.0;
    if (x == -1.0) return Nearest(kPi);
    if (!(std::fabs(x) < 1.0)) return kNaN;
    double out;
    if (RoundsTo(ApproximateAcos(x), out)) return out;
    return ExactAcos(x);
}

// The special values of C's atan2: zeros and infinities give zero, quarter, half and three-
// quarter turns with the sign of y.
double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const double sign = std::signbit(y) ? -1.0 : 1.0;
    if (y == 0.0) return std::signbit(x) ? sign * Nearest(kPi) : y;
    if (std::isinf(y)) {
        if (std::isinf(x)) return sign * (x > 0.0 ? Nearest(kPi) / 4 : Nearest(Multiply(kPi, 0.75)));
        return sign * Nearest(kPiOver2);
    }
    if (x == 0.0) return sign * Nearest(kPiOver2);
    if (std::isinf(x)) return x > 0.0 ? sign * 0.0 : sign * Nearest(kPi);
    double out;
    if (RoundsTo(ApproximateAtan2(y, x), out)) return out;
    return ExactAtan2(y, x);
}

}  // namespace cr
