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
// The axis must not have zero length (its normalization would give NaN).
CCameraFrame CameraFrame(const CAxisAngle& orientation);
