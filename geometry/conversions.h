// Conversions between the rotation types, and rotating a vector. They sit together because each
// one is defined through the others; the two cross-type constructors are defined here too.
#pragma once

#include "geometry/axis_angle.h"
#include "geometry/quaternion.h"
#include "geometry/vector3.h"

// Below this sine of the half angle the axis is taken as (0, 1, 0), NaN included; the angle stays.
inline constexpr double kAxisThreshold = 1e-8;

// acos(w) is not clamped: a w outside [-1, 1] gives a NaN angle.
CAxisAngle ToAxisAngle(const CQuaternion& q);
// p rotated about r.axis by r.angle: inverse(q) * (0, p) * q in Multiply's order.
CVector3 Rotate(const CVector3& p, const CAxisAngle& r);
// The same with r's quaternion q already at hand.
CVector3 Rotate(const CVector3& p, const CQuaternion& q);
