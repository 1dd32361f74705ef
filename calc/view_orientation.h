// The camera model conversion: position, target and up to the one axis-angle rotation that turns
// VRML's unrotated camera (looking down -z, +y up) to look from position at target with that up.
#pragma once

#include <numbers>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"

// Below it a length or angle counts as zero.
inline constexpr double kThreshold = 1e-8;
// The turn used when the camera must look along +z: 3.14, deliberately not pi.
inline constexpr double kHalfTurn = 3.14;
// pi/2 as a float widened back to double (1.5707963705062866), deliberately not pi/2.
inline constexpr double kQuarterTurn = static_cast<double>(static_cast<float>(std::numbers::pi / 2));
// When the roll must turn the camera's up (almost) right round, their cross product is rounding
// noise; below this length the roll turns about the view direction instead.
inline constexpr double kOppositeUpLength = 1e-4;

// Up equal to the target point (compared exactly) is replaced by (0, 1, 0), otherwise normalized.
// Degenerate inputs fall back: position == target gives the zero rotation about (0, 1, 0),
// up parallel to the view direction gives the first rotation with no roll.
CAxisAngle ViewOrientation(const CVector3& position, const CVector3& target, const CVector3& up);

// Which of those fallbacks ViewOrientation takes for a camera, by the same tests, so that a caller
// can say the camera had no defined orientation. Flags, as one camera can hit several.
enum CameraFallback : unsigned {
    kNoFallback = 0,
    kUpIsTarget = 1,        // up replaced by (0, 1, 0)
    kPositionIsTarget = 2,  // no view direction: the zero rotation
    kZeroUp = 4,            // no up to roll to
    kUpAlongView = 8,       // no roll: up parallel to the view
};
unsigned FindCameraFallbacks(const CVector3& position, const CVector3& target, const CVector3& up);
