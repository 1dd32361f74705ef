// The camera moves on random cameras and on the degenerate ones: a target at the position, an up
// along the view, a camera at a pole, coordinates near 1e6 and near 1e-6.
#include "camera/camera_moves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string label;
    CCamera camera;
};

std::vector<Row> Cameras() {
    std::vector<Row> rows = {
        {"Initial", {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}}},
        {"UpAlongTheView", {{0, 0, 10}, {0, 0, 0}, {0, 0, 1}}},
        {"AtThePole", {{1, 7, 2}, {1, 2, 2}, {0, 1, 0}}},
        {"BelowThePole", {{1, -3, 2}, {1, 2, 2}, {0, 2, 0}}},
        {"ZeroUp", {{3, 4, 5}, {1, 0, 0}, {0, 0, 0}}},
        {"UpEqualsTarget", {{3, 4, 5}, {1, 1, 1}, {1, 1, 1}}},
        {"FarFromTheOrigin", {{1e6 + 3, 1e6 - 1, -1e6 + 2}, {1e6, 1e6, -1e6}, {0, 1, 0}}},
        {"Tiny", {{3e-6, 1e-6, 4e-6}, {1e-6, 0, 1e-6}, {0, 1e-6, 0}}},
    };
    std::mt19937 random(25);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    for (int i = 0; i < 40; ++i) {
        CCamera c;
        c.position = {coordinate(random), coordinate(random), coordinate(random)};
        c.target = {coordinate(random), coordinate(random), coordinate(random)};
        c.up = {coordinate(random), coordinate(random), coordinate(random)};
        rows.push_back({"Random" + std::to_string(i), c});
    }
    return rows;
}

CCamera AtItsTarget() { return {{2, 3, 4}, {2, 3, 4}, {0, 1, 0}}; }

double Scale(const CCamera& c) { return std::max(Distance(c), 1e-300); }

double Gap(const CVector3& a, const CVector3& b) { return a.Subtract(b).Length(); }

// The view direction of the camera, towards its target.
CVector3 Forward(const CCamera& c) { return c.target.Subtract(c.position).Normalized(); }

// The angle between the offset from the target and the axis orbit turns about (Up as read).
double Polar(const CCamera& c, const CVector3& axis) {
    const CVector3 offset = c.position.Subtract(c.target);
    return std::atan2(offset.Cross(axis).Length(), offset.Dot(axis));
}

CVector3 AxisOf(const CCamera& c) {
    if (UpAsRead(c).Length() == 0) return ScreenFrame(c).up;
    return UpAsRead(c).Normalized();
}

bool Same(const CCamera& a, const CCamera& b) {
    return a.position.IsEqual(b.position) && a.target.IsEqual(b.target) && a.up.IsEqual(b.up);
}

class CameraMoves : public testing::TestWithParam<Row> {};

TEST_P(CameraMoves, NoMovementGivesTheCameraBack) {
    const CCamera& c = GetParam().camera;
    EXPECT_TRUE(Same(Orbit(c, 0, 0), c));
    EXPECT_TRUE(Same(Dolly(c, 1), c));
    EXPECT_TRUE(Same(Pan(c, 0, 0, {640, 480}), c));
}

TEST_P(CameraMoves, OrbitKeepsDistanceTargetAndUpAndAFullTurnComesBack) {
    const CCamera& c = GetParam().camera;
    const double distance = Distance(c);
    const CVector3 axis = AxisOf(c);
    for (const auto& [sideways, tilt] : {std::pair{0.3, 0.0}, {-1.2, 0.2}, {2.5, -0.4}, {0.0, 0.05}}) {
        const CCamera out = Orbit(c, sideways, tilt);
        SCOPED_TRACE(testing::Message() << "sideways " << sideways << " tilt " << tilt);
        EXPECT_NEAR(Distance(out), distance, 1e-9 * distance);
        EXPECT_TRUE(out.target.IsEqual(c.target));
        EXPECT_TRUE(out.up.IsEqual(UpAsRead(c).Length() > 0 ? c.up : axis));
        EXPECT_GE(Polar(out, axis), kPoleMargin - 1e-9);
        EXPECT_LE(Polar(out, axis), std::numbers::pi - kPoleMargin + 1e-9);
    }
    // Off the poles a turn all the way round comes back to the start.
    if (Polar(c, axis) > kPoleMargin && Polar(c, axis) < std::numbers::pi - kPoleMargin) {
        EXPECT_LT(Gap(Orbit(c, 2 * std::numbers::pi, 0).position, c.position), 1e-9 * distance);
        // Turned and turned back lands on the start too.
        EXPECT_LT(Gap(Orbit(Orbit(c, 0.7, 0.1), -0.7, -0.1).position, c.position), 1e-9 * distance);
    }
}

TEST_P(CameraMoves, TiltStopsShortOfThePolesWithTheTargetAtTheCentre) {
    const CCamera& c = GetParam().camera;
    const CVector3 axis = AxisOf(c);
    for (const double tilt : {10.0, -10.0, 1.0, -1.0}) {
        const CCamera out = Orbit(c, 0.1, tilt);
        SCOPED_TRACE(testing::Message() << "tilt " << tilt);
        const double polar = Polar(out, axis);
        if (std::abs(tilt) == 10.0) {
            EXPECT_NEAR(polar, tilt > 0 ? kPoleMargin : std::numbers::pi - kPoleMargin, 1e-9);
        }
        // The picture still looks at the target, its up on Up's side: nothing flipped over.
        const CScreenFrame frame = ScreenFrame(out);
        EXPECT_LT(Gap(frame.direction, Forward(out)), 1e-9);
        EXPECT_GT(frame.up.Dot(axis), 0.0);
        // What the clamp gives is what orbit applies.
        EXPECT_LT(Gap(Orbit(c, 0.1, ClampTilt(c, tilt)).position, out.position), 1e-9 * Scale(c));
    }
}

TEST_P(CameraMoves, AThousandNotchesInNeverReachTheTargetAndOutComeBack) {
    const CCamera& c = GetParam().camera;
    const CVector3 forward = Forward(c);
    CCamera in = c;
    for (int notch = 0; notch < 1000; ++notch) {
        const CCamera next = Dolly(in, 0.9);
        ASSERT_LE(Distance(next), Distance(in)) << "notch " << notch;
        ASSERT_GT(Distance(next), 0.0) << "notch " << notch;
        ASSERT_LT(Gap(Forward(next), forward), 1e-6) << "notch " << notch;
        in = next;
    }
    EXPECT_TRUE(in.target.IsEqual(c.target) && in.up.IsEqual(c.up));
    // From the gesture's start, the whole turn of the wheel at once, never through either.
    EXPECT_GT(Dolly(c, std::pow(0.9, 1000)).position.Subtract(c.target).Dot(forward.Negate()), 0.0);
    CCamera out = in;
    for (int notch = 0; notch < 1000; ++notch) out = Dolly(out, 1 / 0.9);
    // Where the coordinates could keep the whole way in, the same number out comes back.
    if (c.target.Length() == 0) {
        EXPECT_NEAR(Distance(out), Distance(c), 1e-9 * Distance(c));
    }
    EXPECT_LT(Gap(Forward(out), forward), 1e-6);
    // A floor of the caller's is kept.
    EXPECT_NEAR(Distance(Dolly(c, 1e-9, 0.25 * Distance(c))), 0.25 * Distance(c), 1e-9 * Distance(c));
}

TEST_P(CameraMoves, PanKeepsTheViewAndThePointUnderThePointer) {
    const CCamera& c = GetParam().camera;
    const CViewSize view{640, 480};
    const CScreenFrame before = ScreenFrame(c);
    for (const auto& [x, y, right, down] : {std::array{320.0, 240.0, 25.0, -40.0}, {100.0, 400.0, -300.0, 10.0}}) {
        const CCamera out = Pan(c, right, down, view);
        const CScreenFrame after = ScreenFrame(out);
        EXPECT_LT(Gap(after.direction, before.direction), 1e-9);
        EXPECT_LT(Gap(after.up, before.up), 1e-9);
        EXPECT_LT(Gap(out.position.Subtract(out.target), c.position.Subtract(c.target)), 1e-9 * Scale(c));
        // The point at the target's depth under (x, y) is under (x + right, y + down) now.
        const CVector3 ray = PixelRay(c, x, y, view);
        const CVector3 point = c.position.Add(ray.Scale(Distance(c) / ray.Dot(before.direction)));
        const CVector3 seen = PixelRay(out, x + right, y + down, view);
        const CVector3 toPoint = point.Subtract(out.position);
        EXPECT_LT(toPoint.Cross(seen).Length(), 1e-8 * Scale(c));
    }
}

TEST_P(CameraMoves, ViewAllFramesAKnownBoxAlongTheSameView) {
    const CCamera& c = GetParam().camera;
    const CVector3 low{-1, -2, -3}, high{3, 2, 1};
    const double fieldOfView = std::numbers::pi / 4;
    const CCamera out = ViewAll(c, low, high, fieldOfView);
    EXPECT_TRUE(out.target.IsEqual(CVector3(1, 0, -1)));
    EXPECT_TRUE(out.up.IsEqual(UpAsRead(c)));
    EXPECT_LT(Gap(ScreenFrame(out).direction, ScreenFrame(c).direction), 1e-9);
    // The bounding sphere, of radius sqrt(48)/2 (half the box's diagonal), touches the field of
    // view: the distance is the radius over the sine of half the view.
    EXPECT_NEAR(Distance(out), std::sqrt(48.0) / 2 / std::sin(fieldOfView / 2), 1e-9);
    // Every corner is inside the picture, on a 640x480 view.
    const CScreenFrame frame = ScreenFrame(out);
    const double spread = std::tan(fieldOfView / 2);
    for (int corner = 0; corner < 8; ++corner) {
        const CVector3 p(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
        const CVector3 d = p.Subtract(out.position);
        const double depth = d.Dot(frame.direction);
        ASSERT_GT(depth, 0.0);
        EXPECT_LE(std::abs(d.Dot(frame.up)) / depth, spread);
        EXPECT_LE(std::abs(d.Dot(frame.right)) / depth, spread * 640 / 480);
    }
}

TEST_P(CameraMoves, LookAtTurnsToThePointFromTheSamePlace) {
    const CCamera& c = GetParam().camera;
    const CVector3 point = c.target.Add(CVector3(1, -2, 0.5).Scale(Scale(c)));
    const CCamera out = LookAt(c, point);
    EXPECT_TRUE(out.position.IsEqual(c.position) && out.up.IsEqual(UpAsRead(c)) && out.target.IsEqual(point));
    EXPECT_TRUE(Same(LookAt(c, c.position), c)) << "a point at the position has no direction to look in";
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraMoves, testing::ValuesIn(Cameras()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.label; });

// A camera at its own target has no distance: orbit, dolly and pan leave it, view all and
// look-at still give it a view.
TEST(CameraMovesAtTheTarget, OnlyViewAllAndLookAtMoveIt) {
    const CCamera c = AtItsTarget();
    EXPECT_TRUE(Same(Orbit(c, 0.5, 0.5), c));
    EXPECT_TRUE(Same(Dolly(c, 0.5), c));
    EXPECT_TRUE(Same(Dolly(c, 2), c));
    EXPECT_TRUE(Same(Pan(c, 10, 10, {640, 480}), c));
    const CCamera framed = ViewAll(c, {-1, -1, -1}, {1, 1, 1}, std::numbers::pi / 4);
    EXPECT_TRUE(framed.target.IsEqual(CVector3(0, 0, 0)));
    EXPECT_NEAR(Distance(framed), std::sqrt(3.0) / std::sin(std::numbers::pi / 8), 1e-9);
    EXPECT_TRUE(LookAt(c, {0, 0, 0}).target.IsEqual(CVector3(0, 0, 0)));
    // Nor does a factor that is no factor move anything.
    const CCamera far{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
    for (const double factor : {0.0, -2.0, std::nan(""), HUGE_VAL}) EXPECT_TRUE(Same(Dolly(far, factor), far));
    EXPECT_TRUE(Same(ViewAll(far, {1, 1, 1}, {0, 0, 0}, 1.0), far)) << "an empty box";
}

// At the pole, tilting off it moves the camera away from where the picture's up points, as
// seen on screen, and sideways turns keep it off the pole.
TEST(CameraMovesAtThePole, TiltingOffFollowsThePicture) {
    const CCamera pole{{0, 10, 0}, {0, 0, 0}, {0, 1, 0}};
    const CVector3 screenUp = ScreenFrame(pole).up;
    const CCamera off = Orbit(pole, 0, -0.2);
    const CVector3 moved = off.position.Subtract(pole.position);
    EXPECT_LT(moved.Dot(screenUp), 0.0);
    EXPECT_NEAR(Distance(off), 10, 1e-12);
    // The picture's up after the tilt still points nearly where it did: no spin on leaving.
    EXPECT_GT(ScreenFrame(off).up.Dot(screenUp), 0.9);
}

}  // namespace
