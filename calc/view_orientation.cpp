#include "calc/view_orientation.h"

#include <cmath>

#include "geometry/conversions.h"
#include "geometry/correctly_rounded.h"
#include "geometry/quaternion.h"

// The steps and their order of evaluation are fixed: every printed digit depends on them.
CAxisAngle ViewOrientation(const CVector3& position, const CVector3& target, const CVector3& upIn) {
    const CVector3 forward(0.0, 0.0, -1.0);
    const CVector3 yAxis(0.0, 1.0, 0.0);
    const CVector3 up = upIn.IsEqual(target) ? yAxis : upIn.Normalized();

    const CVector3 view = target.Subtract(position).Normalized();

    // First rotation: the unrotated view direction onto the requested one. NaN fails each test.
    const double a1 = cr::acos(forward.Dot(view));
    const CVector3 c1 = forward.Cross(view);
    CAxisAngle first(yAxis, 0.0);
    if (c1.Length() >= kThreshold) {
        first = CAxisAngle(c1.Normalized(), a1);
    } else if (a1 >= kThreshold) {
        first = CAxisAngle(yAxis, kHalfTurn);
    }

    // Roll: where the camera's up points now, onto the requested up made perpendicular to view.
    const CQuaternion firstQ(first);
    const CVector3 upNow = Rotate(yAxis, firstQ).Normalized();
    const CVector3 side = up.Cross(view).Normalized();
    // The quarter turn about -side, as CQuaternion(CAxisAngle(-side, kQuarterTurn)) makes it; the
    // sine and cosine of its half angle are the same for every camera.
    static const cr::SinAndCos quarter = cr::sincos(kQuarterTurn * 0.5);
    const CQuaternion quarterQ(quarter.cos, side.Negate().Normalized().Scale(quarter.sin));
    const CVector3 upWanted = Rotate(view, quarterQ).Normalized();
    const double cosRoll = upNow.Dot(upWanted);
    const double a2 = cr::acos(cosRoll);
    CAxisAngle roll(yAxis, 0.0);
    if (a2 > kThreshold) {
        CVector3 axis = upNow.Cross(upWanted);
        // Ups (nearly) opposite: the cross product has no reliable direction, but any half turn
        // keeping the view must be about the view direction itself.
        if (cosRoll < 0.0 && axis.Length() < kOppositeUpLength) {
            axis = axis.Dot(view) >= 0.0 ? view : view.Negate();
        }
        roll = CAxisAngle(axis, a2);
    }

    return ToAxisAngle(firstQ.Multiply(CQuaternion(roll)));
}

unsigned FindCameraFallbacks(const CVector3& position, const CVector3& target, const CVector3& upIn) {
    const auto undefined = [](const CVector3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); };
    unsigned found = kNoFallback;
    if (upIn.IsEqual(target)) found |= kUpIsTarget;
    const CVector3 up = upIn.IsEqual(target) ? CVector3(0.0, 1.0, 0.0) : upIn.Normalized();
    const CVector3 view = target.Subtract(position).Normalized();
    if (undefined(view)) return found | kPositionIsTarget;
    if (undefined(up)) return found | kZeroUp;
    if (undefined(up.Cross(view).Normalized())) found |= kUpAlongView;
    return found;
}
