// The moves of a camera steered by looking: orbit, dolly, pan, look-at and view-all, each a pure
// function from a camera and a movement to a new camera. Angles are radians, sizes pixels.
#pragma once

#include "geometry/vector3.h"

// The calculator's camera: where it is, what it looks at, which way is up (need not be unit).
struct CCamera {
    CVector3 position;
    CVector3 target;
    CVector3 up;
};

// Everything is computed on the offset from the target, in double, so that a camera a million
// units from the origin moves as finely as one at the origin. A zero movement gives back the
// camera bit for bit, so that a gesture that returns to its start leaves the numbers as they were.

// How close orbit lets the view come to Up and to its opposite, so that it never flips over.
inline constexpr double kPoleMargin = 0.0174532925199432957692;  // 1 degree

// The distance from position to target.
double Distance(const CCamera& camera);
// Up as the calculator reads it: an Up exactly equal to the target means 0 1 0. The moves that
// carry the target away write that 0 1 0, so that the picture keeps its up.
CVector3 UpAsRead(const CCamera& camera);

// Turns the position about the target at the same distance, as examine and turntable viewers
// do: sideways about the world's up through the target (positive turns it right-handed about
// worldUp), then tilted toward worldUp by tilt (negative away from it), stopping kPoleMargin
// short of worldUp and of its opposite, so the horizon stays level whatever Up the camera has.
// Target stays. An Up along worldUp (either way, within a millionth of a radian) stays as it is;
// any other Up, a rolled camera's, turns with the camera, so the picture keeps its roll; a zero
// Up, or one along the view, becomes the picture's up so turned. A zero or non-finite worldUp turns about Up (as read),
// and where that gives none, about the picture's up. A camera at its target has nothing to turn
// and stays.
CCamera Orbit(const CCamera& camera, double sideways, double tilt, const CVector3& worldUp);
// The tilt Orbit would apply for this request: tilt clamped so that the view stays kPoleMargin
// away from both poles of worldUp. A gesture keeps its total tilt within this range, so that
// turning back from a pole answers at once.
double ClampTilt(const CCamera& camera, double tilt, const CVector3& worldUp);

// Moves the position along the view to factor times its distance from the target (below 1:
// closer). The distance never goes below minDistance, nor below what the coordinates' size can
// still tell from the target, so the camera never reaches or passes the target. A camera at its
// target, or a factor that is not a positive finite number, leaves the camera as it is.
CCamera Dolly(const CCamera& camera, double factor, double minDistance = 0.0);

// A view of viewWidth x viewHeight pixels whose field of view spans the smaller of the two.
struct CViewSize {
    double width = 1.0;
    double height = 1.0;
    double fieldOfView = 0.78539816339744830962;  // pi/4
};

// Moves position and target together across the view so that what was under the pointer at the
// target's depth follows the pointer: right pixels to the right, down pixels down the picture.
CCamera Pan(const CCamera& camera, double right, double down, const CViewSize& view);

// Looks from the same position at point, Up kept (as read). A point at the position leaves the camera.
CCamera LookAt(const CCamera& camera, const CVector3& point);

// Keeps the view direction and Up (as read), puts the target at the centre of the box from low to high
// and backs the position off along the view until the box's bounding sphere fits the field of
// view across the smaller side of the picture. An empty or non-finite box leaves the camera.
CCamera ViewAll(const CCamera& camera, const CVector3& low, const CVector3& high, double fieldOfView);

// The picture's frame as the renderer turns the camera (the calculator's orientation): unit view
// direction, up and right. The moves that go across the picture use it.
struct CScreenFrame {
    CVector3 direction;
    CVector3 up;
    CVector3 right;
};
CScreenFrame ScreenFrame(const CCamera& camera);

// The unit direction from position through the pixel at (x, y) of the view, measured from its top
// left corner: the ray a pick follows.
CVector3 PixelRay(const CCamera& camera, double x, double y, const CViewSize& view);
