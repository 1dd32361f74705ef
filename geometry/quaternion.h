// CQuaternion: a rotation as scalar part w and vector part v. A.Multiply(B) applies A first and
// then B (Hamilton's B*A); the default value (all zero) is no usable rotation.
#pragma once

#include "geometry/vector3.h"

class CAxisAngle;

class CQuaternion {
public:
    CQuaternion() = default;
    CQuaternion(double w, const CVector3& v) : w(w), v(v) {}
    CQuaternion(const CQuaternion&) = default;
    // Half-angle form of r; r's axis is normalized first, whatever its length.
    explicit CQuaternion(const CAxisAngle& r);
    CQuaternion& operator=(const CQuaternion&) = default;
    virtual ~CQuaternion() = default;

    // Rotation "this, then b". The order is load-bearing: do not swap it for the Hamilton this*b.
    CQuaternion Multiply(const CQuaternion& b) const;
    CQuaternion Conjugate() const;    // (w, -v)
    double NormSquared() const;       // ((v.x*v.x + w*w) + v.y*v.y) + v.z*v.z
    CQuaternion Divide(double s) const;
    CQuaternion Inverse() const;      // Conjugate / NormSquared, with no test for zero

    double w = 0.0;
    CVector3 v;
};
