// The precise solver behind ovix-cli --digits: the same question as ViewOrientation, answered to
// the last bits a double holds, for later features that need exact numbers too.
#pragma once

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

// The rotation that turns VRML's unrotated camera (looking down -z, +y up) to look from position
// at target, its up in the plane of the view and the requested up, on that up's side. Built as
// the rotation matrix of the orthonormal camera frame, converted to a quaternion by its largest
// component, and to axis and angle with atan2, so that no step loses accuracy near a half turn,
// a zero turn or an axis. Error: below 1e-12 rad + 1e-15 / sin(angle between up and view).
// Lengths are taken of vectors scaled by a power of two (exact), so coordinates from 1e-300 to
// 1e300 neither overflow nor underflow. The angle is in [0, pi]; a zero turn is 1 0 0 0, as the
// calculator writes the initial camera's; zero components are +0.
// The inputs follow the calculator's rules: up equal to the target (exactly) means 0 1 0;
// position == target gives 0 1 0 0; a zero up, or one exactly along the view, gives the turn of
// -z onto the view alone, as does an up that is not finite; a view that is not finite gives
// 0 1 0 0.
CAxisAngle PreciseOrientation(const CVector3& position, const CVector3& target, const CVector3& up);
// Which of those fallbacks PreciseOrientation takes for this camera: the CameraFallback bits of
// FindCameraFallbacks, by the precise solver's tests (exact zeros only).
unsigned FindPreciseFallbacks(const CVector3& position, const CVector3& target, const CVector3& up);

// v scaled by a power of two (exactly, but for components far below the largest) so that its
// largest component lies in [1, 2); zero and non-finite vectors come back unchanged.
CVector3 ScaledToUnitRange(const CVector3& v);
// The unit vector along v for any finite non-zero v: bit for bit v.Normalized() wherever that
// neither overflows nor underflows.
CVector3 ScaledNormalized(const CVector3& v);
