/*
 * Quaternion arithmetic for composing and inverting rotations; Inverse is built from Conjugate,
 * Divide and NormSquared.
 */
#include "geometry/quaternion.h"

CQuaternion CQuaternion::Multiply(const CQuaternion& b) const {
    const double ww = w * b.w;
    // Hamilton's product b * this: b.v.Cross(v), not v.Cross(b.v), is what makes this rotation
    // apply before b.
    return {ww - v.Dot(b.v), b.v.Cross(v).Add(b.v.Scale(w)).Add(v.Scale(b.w))};
}

CQuaternion CQuaternion::Conjugate() const { return {w, v.Negate()}; }

double CQuaternion::NormSquared() const { return ((v.x * v.x + w * w) + v.y * v.y) + v.z * v.z; }

CQuaternion CQuaternion::Divide(double s) const { return {w / s, v.Divide(s)}; }

CQuaternion CQuaternion::Inverse() const { return Conjugate().Divide(NormSquared()); }
