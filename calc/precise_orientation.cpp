#include "calc/precise_orientation.h"

#include "calc/view_orientation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/correctly_rounded.h"

namespace {

bool IsFinite(const CVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsZero(const CVector3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// The binary exponent of the largest component; its power of two undoes ScaledToUnitRange.
int LargestExponent(const CVector3& v) {
    return std::ilogb(std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}));
}

// -0 becomes +0; everything else stays.
CVector3 WithoutNegativeZeros(const CVector3& v) { return {v.x + 0.0, v.y + 0.0, v.z + 0.0}; }

// Axis and angle of the unit quaternion (w, v), the angle in [0, pi] by atan2, which stays exact
// where acos(w) loses half the digits (w near 1) and asin(|v|) does (|v| near 1).
CAxisAngle FromQuaternion(double w, CVector3 v) {
    if (w < 0.0) {
        w = -w;
        v = v.Negate();
    }
    if (IsZero(v)) return {CVector3(1.0, 0.0, 0.0), 0.0};
    const CVector3 scaled = ScaledToUnitRange(v);
    const double scaledLength = scaled.Length();
    const double angle = 2.0 * cr::atan2(std::ldexp(scaledLength, LargestExponent(v)), w);
    return {WithoutNegativeZeros(scaled.Divide(scaledLength)), angle};
}

// The turn of -z onto the unit view about their common perpendicular, the rotation the
// calculator falls back to when the up gives no roll.
CAxisAngle FirstTurn(const CVector3& view) {
    // (0, 0, -1) x view; its length is the sine, -view.z the cosine.
    const CVector3 axis(view.y, -view.x, 0.0);
    if (IsZero(axis)) return {CVector3(0.0, 1.0, 0.0), view.z > 0.0 ? std::numbers::pi : 0.0};
    const CVector3 scaled = ScaledToUnitRange(axis);
    const double sine = std::ldexp(scaled.Length(), LargestExponent(axis));
    return {WithoutNegativeZeros(scaled.Normalized()), cr::atan2(sine, -view.z)};
}

}  // namespace

CVector3 ScaledToUnitRange(const CVector3& v) {
    if (IsZero(v) || !IsFinite(v)) return v;
    const int exponent = LargestExponent(v);
    if (exponent == 0) return v;
    return {std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent), std::ldexp(v.z, -exponent)};
}

CVector3 ScaledNormalized(const CVector3& v) { return ScaledToUnitRange(v).Normalized(); }

CAxisAngle PreciseOrientation(const CVector3& position, const CVector3& target, const CVector3& upIn) {
    const CVector3 yAxis(0.0, 1.0, 0.0);
    if (position.IsEqual(target)) return {yAxis, 0.0};
    CVector3 toTarget = target.Subtract(position);
    // Halving is exact: the difference of two coordinates near the largest double stays finite.
    if (!IsFinite(toTarget)) toTarget = target.Scale(0.5).Subtract(position.Scale(0.5));
    if (!IsFinite(toTarget)) return {yAxis, 0.0};
    const CVector3 up = upIn.IsEqual(target) ? yAxis : upIn;

    const CVector3 along = ScaledToUnitRange(toTarget);
    const CVector3 view = along.Normalized();
    // The camera's right, taken from the unnormalized (scaled) vectors: one rounding fewer.
    const CVector3 side = along.Cross(ScaledToUnitRange(up));
    if (IsZero(side) || !IsFinite(side)) return FirstTurn(view);
    CVector3 right = ScaledNormalized(side);
    // The cross product's rounding leaves right off perpendicular to the view by up to
    // 1e-16 / sin(angle between up and view): take that part out, so the frame is orthonormal.
    // (With the up all but along the view, rounding could in principle leave nothing else.)
    const CVector3 across = right.Subtract(view.Scale(right.Dot(view)));
    if (IsZero(across)) return FirstTurn(view);
    right = ScaledNormalized(across);
    const CVector3 upNow = right.Cross(view);
    const CVector3 back = view.Negate();

    // Rotation matrix with columns right, up and -view; element [row][column].
    const double m[3][3] = {{right.x, upNow.x, back.x}, {right.y, upNow.y, back.y}, {right.z, upNow.z, back.z}};
    // Quaternion from its largest component, whose square root argument is at least 1.
    const double trace = (m[0][0] + m[1][1]) + m[2][2];
    double w, x, y, z;
    if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2]) {
        w = 0.5 * std::sqrt(1.0 + trace);
        const double f = 0.25 / w;
        x = (m[2][1] - m[1][2]) * f;
        y = (m[0][2] - m[2][0]) * f;
        z = (m[1][0] - m[0][1]) * f;
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        x = 0.5 * std::sqrt(((1.0 + m[0][0]) - m[1][1]) - m[2][2]);
        const double f = 0.25 / x;
        w = (m[2][1] - m[1][2]) * f;
        y = (m[0][1] + m[1][0]) * f;
        z = (m[0][2] + m[2][0]) * f;
    } else if (m[1][1] >= m[2][2]) {
        y = 0.5 * std::sqrt(((1.0 + m[1][1]) - m[0][0]) - m[2][2]);
        const double f = 0.25 / y;
        w = (m[0][2] - m[2][0]) * f;
        x = (m[0][1] + m[1][0]) * f;
        z = (m[1][2] + m[2][1]) * f;
    } else {
        z = 0.5 * std::sqrt(((1.0 + m[2][2]) - m[0][0]) - m[1][1]);
        const double f = 0.25 / z;
        w = (m[1][0] - m[0][1]) * f;
        x = (m[0][2] + m[2][0]) * f;
        y = (m[1][2] + m[2][1]) * f;
    }
    return FromQuaternion(w, CVector3(x, y, z));
}

unsigned FindPreciseFallbacks(const CVector3& position, const CVector3& target, const CVector3& upIn) {
    // The same tests, in the same order, as PreciseOrientation's early returns.
    unsigned found = upIn.IsEqual(target) ? kUpIsTarget : kNoFallback;
    if (position.IsEqual(target)) return found | kPositionIsTarget;
    CVector3 toTarget = target.Subtract(position);
    if (!IsFinite(toTarget)) toTarget = target.Scale(0.5).Subtract(position.Scale(0.5));
    if (!IsFinite(toTarget)) return found | kPositionIsTarget;
    const CVector3 up = upIn.IsEqual(target) ? CVector3(0.0, 1.0, 0.0) : upIn;
    if (IsZero(up)) return found | kZeroUp;
    const CVector3 along = ScaledToUnitRange(toTarget);
    const CVector3 view = along.Normalized();
    const CVector3 side = along.Cross(ScaledToUnitRange(up));
    if (IsZero(side) || !IsFinite(side)) return found | kUpAlongView;
    const CVector3 right = ScaledNormalized(side);
    if (IsZero(right.Subtract(view.Scale(right.Dot(view))))) return found | kUpAlongView;
    return found;
}
