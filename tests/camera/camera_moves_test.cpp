// The camera moves on random cameras and on the degenerate ones: a target at the position, an up
// along the view, a camera at a pole, coordinates near 1e6 and near 1e-6.
#include "camera/camera_moves.h"

#include <gtest/gtest.h>

#include "camera/level_up.h"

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

// The angle between the offset from the target and the axis orbit turns about.
double Polar(const CCamera& c, const CVector3& axis) {
    const CVector3 offset = c.position.Subtract(c.target);
    return std::atan2(offset.Cross(axis).Length(), offset.Dot(axis));
}

// The world's ups orbit is tried with: VRML's, and that of a scene turned as a whole.
const CVector3 kWorldUps[] = {{0, 1, 0}, CVector3(0.3, 1, -0.2).Normalized()};

// The picture's up against the world's: the roll a level camera does not have.
double RollOf(const CCamera& c, const CVector3& worldUp) {
    return Roll(Forward(c), ScreenFrame(c).up, worldUp);
}

// Whether Up lies along the axis, either way: the level camera, whose Up orbit keeps as typed.
bool AlongTheAxis(const CCamera& c, const CVector3& axis) {
    const CVector3 up = UpAsRead(c);
    return up.Length() > 0 && up.Normalized().Cross(axis).Length() <= 1e-6;
}

// Whether the picture takes its up from Up: not zero, nor along the view.
bool TakesItsUp(const CCamera& c) {
    const CVector3 up = UpAsRead(c);
    return up.Length() > 0 && up.Normalized().Cross(Forward(c)).Length() > 1e-9;
}

bool Same(const CCamera& a, const CCamera& b) {
    return a.position.IsEqual(b.position) && a.target.IsEqual(b.target) && a.up.IsEqual(b.up);
}

class CameraMoves : public testing::TestWithParam<Row> {};

TEST_P(CameraMoves, NoMovementGivesTheCameraBack) {
    const CCamera& c = GetParam().camera;
    EXPECT_TRUE(Same(Orbit(c, 0, 0, {0, 1, 0}), c));
    EXPECT_TRUE(Same(Dolly(c, 1), c));
    EXPECT_TRUE(Same(Pan(c, 0, 0, {640, 480}), c));
}

// Orbit turns about the world's up through the target whatever Up the camera has: a sideways
// turn keeps the height, the whole camera turns (its roll against the world's up and the angle
// from Up to the view stay), a level Up stays as typed, and a full turn comes back.
TEST_P(CameraMoves, OrbitTurnsAboutTheWorldsUpAndKeepsTheRoll) {
    const CCamera& c = GetParam().camera;
    const double distance = Distance(c);
    for (const CVector3& axis : kWorldUps) {
        SCOPED_TRACE(testing::Message() << "world up " << axis.Format(3));
        const double roll = RollOf(c, axis);
        for (const auto& [sideways, tilt] : {std::pair{0.3, 0.0}, {-1.2, 0.2}, {2.5, -0.4}, {0.0, 0.05}}) {
            const CCamera out = Orbit(c, sideways, tilt, axis);
            SCOPED_TRACE(testing::Message() << "sideways " << sideways << " tilt " << tilt);
            EXPECT_NEAR(Distance(out), distance, 1e-9 * distance);
            EXPECT_TRUE(out.target.IsEqual(c.target));
            EXPECT_GE(Polar(out, axis), kPoleMargin - 1e-9);
            EXPECT_LE(Polar(out, axis), std::numbers::pi - kPoleMargin + 1e-9);
            if (AlongTheAxis(c, axis)) {
                EXPECT_TRUE(out.up.IsEqual(c.up)) << out.up.Format(9);
            } else if (TakesItsUp(c) && Polar(c, axis) > kPoleMargin &&
                       Polar(c, axis) < std::numbers::pi - kPoleMargin) {
                EXPECT_NEAR(out.up.Length(), UpAsRead(c).Length(), 1e-9 * UpAsRead(c).Length());
                EXPECT_NEAR(out.up.Normalized().Dot(Forward(out)), UpAsRead(c).Normalized().Dot(Forward(c)), 1e-9);
            }
            if (roll < std::numbers::pi - 1e-6 && Polar(c, axis) > kPoleMargin &&
                Polar(c, axis) < std::numbers::pi - kPoleMargin) {
                EXPECT_NEAR(RollOf(out, axis), roll, 1e-6) << "the horizon tilted";
            }
            if (tilt == 0 && Polar(c, axis) > kPoleMargin && Polar(c, axis) < std::numbers::pi - kPoleMargin) {
                EXPECT_NEAR(out.position.Subtract(out.target).Dot(axis), c.position.Subtract(c.target).Dot(axis),
                            1e-9 * distance) << "a sideways turn changed the height";
            }
        }
        // Off the poles a turn all the way round comes back to the start, Up too.
        if (Polar(c, axis) > kPoleMargin && Polar(c, axis) < std::numbers::pi - kPoleMargin) {
            const CCamera round = Orbit(c, 2 * std::numbers::pi, 0, axis);
            EXPECT_LT(Gap(round.position, c.position), 1e-9 * distance);
            if (TakesItsUp(c)) {
                EXPECT_LT(Gap(UpAsRead(round), UpAsRead(c)), 1e-9 * UpAsRead(c).Length());
            }
            // Turned and turned back lands on the start too, where the tilt met no pole.
            if (ClampTilt(c, 0.1, axis) == 0.1) {
                EXPECT_LT(Gap(Orbit(Orbit(c, 0.7, 0.1, axis), -0.7, -0.1, axis).position, c.position), 1e-9 * distance);
            }
        }
    }
}

TEST_P(CameraMoves, TiltStopsShortOfThePolesWithTheTargetAtTheCentre) {
    const CCamera& c = GetParam().camera;
    for (const CVector3& axis : kWorldUps) {
        for (const double tilt : {10.0, -10.0, 1.0, -1.0}) {
            const CCamera out = Orbit(c, 0.1, tilt, axis);
            SCOPED_TRACE(testing::Message() << "world up " << axis.Format(3) << " tilt " << tilt);
            const double polar = Polar(out, axis);
            if (std::abs(tilt) == 10.0) {
                EXPECT_NEAR(polar, tilt > 0 ? kPoleMargin : std::numbers::pi - kPoleMargin, 1e-9);
            }
            // The picture still looks at the target; a level camera's up is on the world's
            // up's side: nothing flipped over.
            const CScreenFrame frame = ScreenFrame(out);
            EXPECT_LT(Gap(frame.direction, Forward(out)), 1e-9);
            if (AlongTheAxis(c, axis) && UpAsRead(c).Dot(axis) > 0) {
                EXPECT_GT(frame.up.Dot(axis), 0.0);
            }
            // What the clamp gives is what orbit applies.
            EXPECT_LT(Gap(Orbit(c, 0.1, ClampTilt(c, tilt, axis), axis).position, out.position), 1e-9 * Scale(c));
        }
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
    EXPECT_TRUE(Same(Orbit(c, 0.5, 0.5, {0, 1, 0}), c));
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
    const CCamera off = Orbit(pole, 0, -0.2, {0, 1, 0});
    const CVector3 moved = off.position.Subtract(pole.position);
    EXPECT_LT(moved.Dot(screenUp), 0.0);
    EXPECT_NEAR(Distance(off), 10, 1e-12);
    // The picture's up after the tilt still points nearly where it did: no spin on leaving.
    EXPECT_GT(ScreenFrame(off).up.Dot(screenUp), 0.9);
}

// A scene's own Viewpoints as the Preview gives them to the calculator: one looking down 34
// degrees (its own up 0 0.83 -0.55 at right angles to the view), one looking up, one rolled 20
// degrees, and one level in a frame turned as a whole. Each takes the world's up as Up when it has
// no roll, with the same picture; a drag sideways then keeps the height and the horizon.
TEST(CameraMovesFromAViewpoint, TheWorldStaysLevel) {
    const double down = 34 * std::numbers::pi / 180, roll20 = 20 * std::numbers::pi / 180;
    const CVector3 frameUp = kWorldUps[1];
    struct Case {
        const char* name;
        CVector3 position, direction, up, worldUp;
        bool rolled;
    };
    const CVector3 downView{0, -std::sin(down), -std::cos(down)}, downUp{0, std::cos(down), -std::sin(down)};
    const CVector3 side{1, 0, 0};
    // Its up turned 20 degrees about the view.
    const CVector3 rolledUp = downUp.Scale(std::cos(roll20)).Add(downView.Cross(downUp).Scale(std::sin(roll20)));
    // Level in the turned frame: up is the frame's up made square to the view.
    const CVector3 frameView = CVector3(0.4, -0.3, -1).Normalized();
    const CVector3 frameLevel = frameUp.Subtract(frameView.Scale(frameUp.Dot(frameView))).Normalized();
    const Case cases[] = {
        {"LooksDown", {0, 10, 15}, downView, downUp, {0, 1, 0}, false},
        {"LooksUp", {0, -4, 9}, {0, std::sin(down), -std::cos(down)}, {0, std::cos(down), std::sin(down)}, {0, 1, 0}, false},
        {"Rolled", {0, 10, 15}, downView, rolledUp, {0, 1, 0}, true},
        {"LevelInATurnedFrame", {3, 2, 8}, frameView, frameLevel, frameUp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 target = c.position.Add(c.direction.Scale(18));
        const CCamera own{c.position, target, c.up};
        const CVector3 up = LevelUp(c.direction, c.up, c.worldUp, 5e-7);
        EXPECT_EQ(up.IsEqual(c.worldUp), !c.rolled) << up.Format(6);
        const CCamera chosen{c.position, target, up};
        // The same picture either way.
        EXPECT_LT(Gap(ScreenFrame(chosen).up, ScreenFrame(own).up), 1e-9);
        EXPECT_LT(Gap(ScreenFrame(chosen).right, ScreenFrame(own).right), 1e-9);
        const double height = c.position.Subtract(target).Dot(c.worldUp);
        const double roll = RollOf(own, c.worldUp);
        // A 200 px drag sideways, from either Up: the Up the calculator held, or the world's.
        for (const CCamera& from : {own, chosen}) {
            const CCamera out = Orbit(from, 0.35 * std::numbers::pi, 0, c.worldUp);
            EXPECT_NEAR(out.position.Subtract(target).Dot(c.worldUp), height, 1e-9) << out.position.Format(4);
            EXPECT_NEAR(RollOf(out, c.worldUp), roll, 1e-9) << "the horizon tilted";
            if (from.up.IsEqual(c.worldUp)) {
                EXPECT_TRUE(out.up.IsEqual(c.worldUp));
            }
            // Tilting keeps the roll too.
            EXPECT_NEAR(RollOf(Orbit(from, 0.2, 0.3, c.worldUp), c.worldUp), roll, 1e-9);
        }
    }
}

// Which Up a chosen camera gets: the world's only where the picture stays the same.
TEST(LevelUp, TheWorldsUpOnlyWhereThePictureIsTheSame) {
    const CVector3 y{0, 1, 0};
    const CVector3 view = CVector3(0, -1, -1).Normalized(), level = CVector3(0, 1, -1).Normalized();
    const auto rolledBy = [&](double angle) {
        return level.Scale(std::cos(angle)).Add(view.Cross(level).Scale(std::sin(angle)));
    };
    struct Case {
        const char* name;
        CVector3 direction, up, worldUp;
        double tolerance;
        bool world;
    };
    const Case cases[] = {
        {"Level", view, level, y, 5e-7, true},
        {"LevelUpNotSquareToTheView", view, CVector3(0, 3, 0.5), y, 5e-7, true},
        {"RolledWithinTheDigits", view, rolledBy(1e-8), y, 5e-7, true},
        {"RolledPastTheDigits", view, rolledBy(1e-5), y, 5e-7, false},
        {"RolledTenDegrees", view, rolledBy(0.1745), y, 5e-3, false},
        {"UpsideDown", view, level.Negate(), y, 5e-7, false},
        {"StraightDown", {0, -1, 0}, {0, 0, -1}, y, 5e-7, false},
        {"WithinAPoleMarginOfStraightDown", CVector3(0, -1, -0.01).Normalized(), CVector3(0, 0.01, -1).Normalized(), y, 5e-7, false},
        {"NoDirection", {0, 0, 0}, level, y, 5e-7, false},
        {"NoUp", view, {0, 0, 0}, y, 5e-7, false},
        {"NotFinite", {std::nan(""), 0, -1}, level, y, 5e-7, false},
        {"NoWorldUp", view, level, {0, 0, 0}, 5e-7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 got = LevelUp(c.direction, c.up, c.worldUp, c.tolerance);
        if (c.world) {
            EXPECT_TRUE(got.IsEqual(c.worldUp)) << got.Format(9);
        } else {
            EXPECT_TRUE(got.IsEqual(c.up) || (std::isnan(got.x) && std::isnan(c.up.x))) << got.Format(9);
        }
    }
    // On random level cameras, the world's up draws what the camera's own up did.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    for (int i = 0; i < 200; ++i) {
        const CVector3 direction = CVector3(coordinate(random), coordinate(random), coordinate(random));
        const CVector3 worldUp = i % 2 ? y : kWorldUps[1];
        const CVector3 d = direction.Normalized();
        if (d.Cross(worldUp).Length() < 0.02) continue;
        const CVector3 up = worldUp.Subtract(d.Scale(worldUp.Dot(d))).Scale(0.5 + (coordinate(random) + 1));
        ASSERT_TRUE(LevelUp(direction, up, worldUp, 1e-9).IsEqual(worldUp)) << direction.Format(6);
        const CVector3 position{coordinate(random), coordinate(random), coordinate(random)};
        const CCamera own{position, position.Add(direction), up}, level{position, position.Add(direction), worldUp};
        ASSERT_LT(Gap(ScreenFrame(own).up, ScreenFrame(level).up), 1e-9) << direction.Format(6);
    }
}

// The world's up from the frame of a scene's first Viewpoint: only a frame that stands the world
// on another axis says where the floor is; a camera's own Transform, turned any way, does not.
TEST(WorldUpOfFrame, OnlyAQuarterTurnedFrameMovesTheFloor) {
    struct Case {
        const char* name;
        CVector3 frameUp, worldUp;
    };
    const Case cases[] = {
        {"Unturned", {0, 1, 0}, {0, 1, 0}},
        {"MadeWithZUp", {0, 0, 1}, {0, 0, 1}},
        {"UpsideDown", {0, -1, 0}, {0, -1, 0}},
        {"OnItsSideWithRounding", {-1, 3e-7, 0}, {-1, 0, 0}},
        {"ACamerasOwnTransform", CVector3(0.3, 0.9, -0.2).Normalized(), {0, 1, 0}},
        {"NearlyButNotQuiteAnAxis", CVector3(0, 1, 1e-4).Normalized(), {0, 1, 0}},
        {"Zero", {0, 0, 0}, {0, 1, 0}},
        {"NotFinite", {std::nan(""), 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(WorldUpOfFrame(c.frameUp).IsEqual(c.worldUp)) << c.name << ": " << WorldUpOfFrame(c.frameUp).Format(6);
    }
}

}  // namespace
