#include "camera/camera_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "calc/camera_frame.h"
#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"

namespace {

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double MaxAbs(const CVector3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// A unit vector perpendicular to a (unit).
CVector3 AnyPerpendicular(const CVector3& a) {
    const CVector3 other = std::abs(a.x) < 0.6 ? CVector3(1, 0, 0) : CVector3(0, 1, 0);
    return a.Cross(other).Normalized();
}

// The axis orbit turns about: the world's up, else Up as the calculator reads it (exactly the
// target means 0 1 0), or, where Up gives none, the up the picture is drawn with.
CVector3 OrbitAxis(const CCamera& camera, const CVector3& worldUp) {
    if (IsFinite(worldUp) && MaxAbs(worldUp) > 0) return ScaledNormalized(worldUp);
    const CVector3 up = UpAsRead(camera);
    if (IsFinite(up) && MaxAbs(up) > 0) return ScaledNormalized(up);
    return ScreenFrame(camera).up;
}

// v turned by angle about the unit axis, right-handed (Rodrigues' formula).
CVector3 Turned(const CVector3& v, const CVector3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return v.Scale(c).Add(axis.Cross(v).Scale(s)).Add(axis.Scale(axis.Dot(v) * (1 - c)));
}

// Below this an Up counts as along the axis: the level camera's Up, kept as typed.
constexpr double kAlongAxis = 1e-6;

// Below this the coordinates can no longer tell a position from the target well enough to give
// the view a direction: about a billionth of the target's size.
double SmallestDistance(const CCamera& camera, double minDistance) {
    return std::max({minDistance, MaxAbs(camera.target) * 0x1p-30, std::numeric_limits<double>::min() * 0x1p52});
}

// Where the offset from the target points: polar angle from the axis and the unit direction
// across it. At a pole the direction across is the one the picture's up points away from, so
// that tilting off the pole moves the camera the way the picture shows.
struct Spherical {
    double polar;
    CVector3 across;
};

Spherical ToSpherical(const CCamera& camera, const CVector3& offset, const CVector3& axis) {
    const double along = offset.Dot(axis);
    const CVector3 side = offset.Subtract(axis.Scale(along));
    const double sideLength = side.Length();
    Spherical s{std::atan2(sideLength, along), {}};
    if (sideLength > offset.Length() * 1e-12) {
        s.across = side.Divide(sideLength);
        return s;
    }
    const CVector3 screenUp = ScreenFrame(camera).up;
    const CVector3 away = screenUp.Subtract(axis.Scale(screenUp.Dot(axis))).Negate();
    const double awayLength = away.Length();
    s.across = awayLength > 1e-9 ? away.Divide(awayLength) : AnyPerpendicular(axis);
    return s;
}

}  // namespace

double Distance(const CCamera& camera) { return camera.position.Subtract(camera.target).Length(); }

CVector3 UpAsRead(const CCamera& camera) { return camera.up.IsEqual(camera.target) ? CVector3(0, 1, 0) : camera.up; }

CScreenFrame ScreenFrame(const CCamera& camera) {
    const CCameraFrame frame = CameraFrame(PreciseOrientation(camera.position, camera.target, camera.up));
    return {frame.direction, frame.up, frame.direction.Cross(frame.up)};
}

double ClampTilt(const CCamera& camera, double tilt, const CVector3& worldUp) {
    const CVector3 offset = camera.position.Subtract(camera.target);
    const double distance = offset.Length();
    if (!(distance > 0) || !std::isfinite(distance) || !std::isfinite(tilt)) return 0.0;
    const double polar = ToSpherical(camera, offset, OrbitAxis(camera, worldUp)).polar;
    return std::clamp(tilt, polar - (std::numbers::pi - kPoleMargin), polar - kPoleMargin);
}

CCamera Orbit(const CCamera& camera, double sideways, double tilt, const CVector3& worldUp) {
    if (sideways == 0 && tilt == 0) return camera;
    const CVector3 offset = camera.position.Subtract(camera.target);
    const double distance = offset.Length();
    if (!(distance > 0) || !std::isfinite(distance) || !std::isfinite(sideways)) return camera;
    const CVector3 axis = OrbitAxis(camera, worldUp);
    const Spherical s = ToSpherical(camera, offset, axis);
    const CVector3 across = Turned(s.across, axis, sideways);
    const double polar =
        std::clamp(s.polar - ClampTilt(camera, tilt, worldUp), kPoleMargin, std::numbers::pi - kPoleMargin);
    const CVector3 moved = axis.Scale(std::cos(polar)).Add(across.Scale(std::sin(polar))).Scale(distance);
    CCamera out = camera;
    out.position = camera.target.Add(moved);
    // The whole camera turns as its offset did: about the axis, then about the horizontal hinge
    // from the axis toward the new offset. An Up along the axis would only be written anew.
    // An Up the picture does not take its up from (zero, or along the view) is replaced by the
    // picture's up, so turned: the picture goes on where it was.
    const CVector3 read = UpAsRead(camera);
    const bool given = IsFinite(read) && MaxAbs(read) > 0;
    if (given && ScaledNormalized(read).Cross(axis).Length() <= kAlongAxis) return out;
    const bool drawnWith =
        given && (FindPreciseFallbacks(camera.position, camera.target, read) & (kZeroUp | kUpAlongView)) == 0;
    const CVector3 up = drawnWith ? read : ScreenFrame(camera).up;
    out.up = Turned(Turned(up, axis, sideways), axis.Cross(across), polar - s.polar);
    return out;
}

CCamera Dolly(const CCamera& camera, double factor, double minDistance) {
    if (factor == 1 || !(factor > 0) || !std::isfinite(factor)) return camera;
    const CVector3 offset = camera.position.Subtract(camera.target);
    const double distance = offset.Length();
    if (!(distance > 0) || !std::isfinite(distance)) return camera;
    double wanted = distance * factor;
    if (factor < 1) wanted = std::max(wanted, std::min(distance, SmallestDistance(camera, minDistance)));
    CCamera out = camera;
    out.position = camera.target.Add(offset.Scale(wanted / distance));
    return out;
}

CCamera Pan(const CCamera& camera, double right, double down, const CViewSize& view) {
    if (right == 0 && down == 0) return camera;
    const double distance = Distance(camera);
    const double side = std::min(view.width, view.height);
    if (!(distance > 0) || !std::isfinite(distance) || !(side > 0)) return camera;
    // World units per pixel at the target's depth.
    const double perPixel = 2 * distance * std::tan(view.fieldOfView / 2) / side;
    const CScreenFrame frame = ScreenFrame(camera);
    const CVector3 shift = frame.right.Scale(-right * perPixel).Add(frame.up.Scale(down * perPixel));
    if (!IsFinite(shift)) return camera;
    CCamera out = camera;
    out.position = camera.position.Add(shift);
    out.target = camera.target.Add(shift);
    out.up = UpAsRead(camera);
    return out;
}

CCamera LookAt(const CCamera& camera, const CVector3& point) {
    if (!IsFinite(point) || point.IsEqual(camera.position)) return camera;
    CCamera out = camera;
    out.target = point;
    out.up = UpAsRead(camera);
    return out;
}

CCamera ViewAll(const CCamera& camera, const CVector3& low, const CVector3& high, double fieldOfView) {
    if (!IsFinite(low) || !IsFinite(high) || low.x > high.x || low.y > high.y || low.z > high.z) return camera;
    const CVector3 centre = low.Add(high).Scale(0.5);
    const double radius = high.Subtract(low).Length() / 2;
    double distance = radius / std::sin(fieldOfView / 2);
    if (!(distance > 0) || !std::isfinite(distance)) distance = Distance(camera);
    if (!(distance > 0) || !std::isfinite(distance)) distance = 1.0;
    CCamera out = camera;
    out.target = centre;
    out.up = UpAsRead(camera);
    out.position = centre.Subtract(ScreenFrame(camera).direction.Scale(distance));
    return out;
}

CVector3 PixelRay(const CCamera& camera, double x, double y, const CViewSize& view) {
    const double half = std::min(view.width, view.height) / 2;
    const double spread = std::tan(view.fieldOfView / 2);
    const double across = (x - view.width / 2) / half * spread;
    const double upward = (view.height / 2 - y) / half * spread;
    const CScreenFrame frame = ScreenFrame(camera);
    return frame.direction.Add(frame.right.Scale(across)).Add(frame.up.Scale(upward)).Normalized();
}
