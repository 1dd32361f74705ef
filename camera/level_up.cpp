/*
 * Picks the Up a camera is given so steering keeps the world level. Roll measures the angle
 * between up and worldUp as both appear across the view. LevelUp returns worldUp when that roll is
 * within tolerance and the view is not near worldUp's pole, else up unchanged. WorldUpOfFrame
 * reads the world's up from the axis a frame's up lies along.
 */
#include "camera/level_up.h"

#include <cmath>
#include <numbers>

#include "calc/precise_orientation.h"
#include "camera/camera_moves.h"

namespace {

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v with its part along the unit d taken away.
CVector3 Across(const CVector3& v, const CVector3& d) { return v.Subtract(d.Scale(v.Dot(d))); }

}  // namespace

double Roll(const CVector3& direction, const CVector3& up, const CVector3& worldUp) {
    // Any zero or non-finite input reports pi, the largest roll, so LevelUp keeps up.
    if (!IsFinite(direction) || !IsFinite(up) || !IsFinite(worldUp) || direction.Length() == 0 ||
        up.Length() == 0 || worldUp.Length() == 0) {
        return std::numbers::pi;
    }
    const CVector3 d = ScaledNormalized(direction);
    const CVector3 u = Across(ScaledNormalized(up), d), w = Across(ScaledNormalized(worldUp), d);
    // An up or worldUp lying along the view has no part across it, so there is no roll to measure.
    if (u.Length() == 0 || w.Length() == 0) return std::numbers::pi;
    // atan2 of cross length and dot gives 0 to pi and stays exact near both ends, where acos of
    // the dot loses digits.
    return std::atan2(u.Cross(w).Length(), u.Dot(w));
}

CVector3 LevelUp(const CVector3& direction, const CVector3& up, const CVector3& worldUp, double rollTolerance) {
    if (!IsFinite(direction) || !IsFinite(worldUp) || direction.Length() == 0 || worldUp.Length() == 0) return up;
    // Looking along the world's up, its up would come from rounding: no level to keep.
    const CVector3 d = ScaledNormalized(direction), w = ScaledNormalized(worldUp);
    // The cross length is the sine of the angle between view and worldUp, so this tests a view
    // within kPoleMargin of worldUp or its opposite.
    if (d.Cross(w).Length() < std::sin(kPoleMargin)) return up;
    return Roll(direction, up, worldUp) <= rollTolerance ? worldUp : up;
}

CVector3 WorldUpOfFrame(const CVector3& frameUp) {
    if (!IsFinite(frameUp) || frameUp.Length() == 0) return {0, 1, 0};
    const CVector3 unit = ScaledNormalized(frameUp);
    for (const CVector3& axis : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)}) {
        // Example: frameUp (0, 0, -3) becomes (0, 0, -1), its cross with +z is zero and the dot is
        // negative, so -z is returned.
        if (unit.Cross(axis).Length() <= 1e-6) return unit.Dot(axis) > 0 ? axis : axis.Negate();
    }
    return {0, 1, 0};
}
