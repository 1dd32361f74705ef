// The inverse question to ViewOrientation: where does a camera with a given orientation look,
// and which way is its up?
#pragma once

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

struct CCameraFrame {
    CVector3 direction;  // unit view direction
    CVector3 up;         // unit up, perpendicular to direction
};

// VRML's unrotated camera (looking down -z, +y up) turned by orientation, right-hand rule.
// The axis is first scaled by a power of two, so any finite non-zero length works (1e-200 as
// well as 1e200) and ordinary axes give the same bits as without it. A zero axis gives NaN.
CCameraFrame CameraFrame(const CAxisAngle& orientation);
// False when every component of the axis is zero: that orientation has no direction to turn about.
bool HasAxis(const CAxisAngle& orientation);
