// The camera a picture is drawn from: where it is, how it is turned and how wide it sees, with
// the target and up it was made from (the reference scene marks them).
#pragma once

#include <numbers>
#include <optional>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

struct CRenderCamera {
    CVector3 position;
    CVector3 target;
    CVector3 up;
    CAxisAngle orientation;                        // VRML's: turns the -z looking, +y up camera
    double fieldOfView = std::numbers::pi / 4;  // across the smaller side of the picture
    // A parallel projection instead, showing this height across the picture (an OrthoViewpoint).
    std::optional<double> orthoHeight;
};

// The orientation from the calculator's own computation, at full precision (not the rounded
// text), so that the target lands at the picture's centre.
CRenderCamera MakeRenderCamera(const CVector3& position, const CVector3& target, const CVector3& up,
                               double fieldOfView = std::numbers::pi / 4);
