/*
 * Converts rotations between axis-angle and quaternion form through the half angle, and rotates
 * points by quaternion product.
 */
#include "geometry/conversions.h"

#include "geometry/correctly_rounded.h"

CQuaternion::CQuaternion(const CAxisAngle& r) {
    const CAxisAngle n = r.Normalized();
    const double half = n.angle * 0.5;
    const cr::SinAndCos sc = cr::sincos(half);
    v = n.axis.Scale(sc.sin);
    w = sc.cos;
}

CAxisAngle::CAxisAngle(const CQuaternion& q) : CAxisAngle(ToAxisAngle(q)) {}

CAxisAngle ToAxisAngle(const CQuaternion& q) {
    const double half = cr::acos(q.w);
    const double s = cr::sin(half);
    const double angle = half + half;
    // Near angle 0 or 2π, s falls below kAxisThreshold and the axis cannot be recovered, so y
    // stands in.
    if (s >= kAxisThreshold) return {q.v.Divide(s), angle};
    return {CVector3(0.0, 1.0, 0.0), angle};
}

CVector3 Rotate(const CVector3& p, const CAxisAngle& r) { return Rotate(p, CQuaternion(r)); }

CVector3 Rotate(const CVector3& p, const CQuaternion& q) {
    const CQuaternion point(0.0, p);
    // The point as a pure quaternion is taken to q⁻¹·p·q, and its vector part is returned.
    const CQuaternion t = q.Inverse().Multiply(point);
    return t.Multiply(q).v;
}
