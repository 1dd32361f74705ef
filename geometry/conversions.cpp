#include "geometry/conversions.h"

#include <cmath>

CQuaternion::CQuaternion(const CAxisAngle& r) {
    const CAxisAngle n = r.Normalized();
    const double half = n.angle * 0.5;
    const double s = std::sin(half);
    v = n.axis.Scale(s);
    w = std::cos(half);
}

CAxisAngle::CAxisAngle(const CQuaternion& q) : CAxisAngle(ToAxisAngle(q)) {}

CAxisAngle ToAxisAngle(const CQuaternion& q) {
    const double half = std::acos(q.w);
    const double s = std::sin(half);
    const double angle = half + half;
    if (s >= kAxisThreshold) return {q.v.Divide(s), angle};
    return {CVector3(0.0, 1.0, 0.0), angle};
}

CVector3 Rotate(const CVector3& p, const CAxisAngle& r) { return Rotate(p, CQuaternion(r)); }

CVector3 Rotate(const CVector3& p, const CQuaternion& q) {
    const CQuaternion point(0.0, p);
    const CQuaternion t = q.Inverse().Multiply(point);
    return t.Multiply(q).v;
}
