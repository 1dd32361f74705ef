// The tour's path and the animation a browser plays for it, played back here from the text as
// written, the way a browser does: positions linearly, orientations by spherical interpolation of
// the quaternions of the keys as written, with no change of sign.
#include "camera/tour_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "calc/camera_frame.h"
#include "calc/precise_orientation.h"
#include "calc/tour_writer.h"
#include "case_label.h"
#include "geometry/conversions.h"
#include "geometry/quaternion.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

CTourKey Key(CVector3 position, CVector3 target, CVector3 up = {0, 1, 0}) { return {position, target, up}; }

// Around the target at radius r, height h, angle a from +z towards +x.
CVector3 Around(const CVector3& target, double r, double h, double a) {
    return target.Add(CVector3(r * std::sin(a), h, r * std::cos(a)));
}

struct TourCase {
    std::string label;
    std::vector<CTourKey> keys;
    bool evenTime = false;
};

// A failing case names itself, not its bytes.
void PrintTo(const TourCase& tour, std::ostream* out) { *out << tour.label; }

std::vector<CTourKey> Shifted(std::vector<CTourKey> keys, const CVector3& by) {
    for (CTourKey& key : keys) {
        key.position = key.position.Add(by);
        key.target = key.target.Add(by);
    }
    return keys;
}

const std::vector<CTourKey> kFlyThrough = {
    Key({0, 2, 20}, {0, 0, 0}), Key({12, 5, 8}, {1, 1, 0}), Key({6, 1, -9}, {-2, 0, 1}),
    Key({-10, 8, -2}, {0, 3, 0}, {0.2, 1, 0}), Key({-3, 0.5, 6}, {0, 0.5, 0})};

std::vector<TourCase> Cases() {
    const CVector3 o(0, 0, 0);
    std::vector<TourCase> cases = {
        // The last key is the first: a closed full turn, 120 degrees a key.
        {"FullTurnInFourKeys", {Key(Around(o, 10, 2, 0), o), Key(Around(o, 10, 2, 2 * kPi / 3), o),
                                Key(Around(o, 10, 2, 4 * kPi / 3), o), Key(Around(o, 10, 2, 0), o)}},
        {"FlyThroughWithMovingTarget", kFlyThrough},
        {"FlyThroughEvenTime", kFlyThrough, true},
        // Standing still, the camera turns on the spot: only the target moves.
        {"PanInPlace", {Key({0, 1, 0}, {0, 1, -5}), Key({0, 1, 0}, {5, 1, 0}), Key({0, 1, 0}, {0, 1, 5}),
                        Key({0, 1, 0}, {-5, 1, 0})}},
        // Nothing moves but the up: the tour only rolls.
        {"RollOnly", {Key({0, 0, 10}, o, {0, 1, 0}), Key({0, 0, 10}, o, {1, 0, 0}), Key({0, 0, 10}, o, {0, -1, 0})}},
        // Over the top, as a loop is flown: the view passes straight down, the camera ends upside down.
        {"OverTheTop", {Key({0, 10, 10}, o), Key({0, 10, 0.5}, o, {0, 0, -1}), Key({0, 10, -10}, o, {0, 0, -1})}},
        // Opposite ups at two keys: the camera rolls half a turn on the way.
        {"HalfRoll", {Key({0, 2, 10}, o, {0, 1, 0}), Key({10, 2, 0}, o, {0, -1, 0})}},
        {"CoordinatesNear1e6", Shifted(kFlyThrough, {1e6, -1e6, 1e6})},
        // Made by orbiting one target: 90 and 150 degrees apart, coming closer and higher.
        {"OrbitOneTarget", {Key(Around(o, 10, 4, 0), o), Key(Around(o, 10, 4, kPi / 2), o), Key(Around(o, 6, 6, 4 * kPi / 3), o)}},
        // Round one target, then off to another.
        {"OrbitThenFlyOn", {Key(Around(o, 10, 2, 0), o), Key(Around(o, 10, 2, 2), o), Key({5, 3, 5}, {8, 0, 8})}},
        {"CloseUpNear1e6", Shifted({Key({0, 0, 1}, o), Key({1, 0, 0.2}, o), Key({0.3, 0.8, -0.5}, o)}, {1e6, 1e6, 1e6})},
    };
    // Random tours of three to six keys.
    std::mt19937 random(28);
    std::uniform_real_distribution<double> coordinate(-20, 20);
    auto point = [&] { return CVector3(coordinate(random), coordinate(random), coordinate(random)); };
    for (int i = 0; i < 6; ++i) {
        TourCase tour{"Random" + std::to_string(i), {}};
        const int count = 3 + i % 4;
        for (int k = 0; k < count; ++k) tour.keys.push_back(Key(point(), point().Scale(0.2)));
        cases.push_back(tour);
    }
    return cases;
}

// The animation as a browser reads it: each number parsed back from its text.
struct Played {
    std::vector<double> keys;
    std::vector<CVector3> positions;
    std::vector<CQuaternion> orientations;
    std::vector<CAxisAngle> axisAngles;
};

Played ReadBack(const CTourAnimation& animation) {
    CTourFields fields;
    SetTourKeyTexts(animation, fields);
    Played played;
    for (std::size_t i = 0; i < fields.keys.size(); ++i) {
        played.keys.push_back(std::stod(fields.keys[i]));
        CVector3 position;
        EXPECT_TRUE(position.Parse(fields.positions[i]));
        CAxisAngle orientation;
        EXPECT_TRUE(orientation.Parse(fields.orientations[i]));
        played.positions.push_back(position);
        played.axisAngles.push_back(orientation);
        played.orientations.push_back(CQuaternion(orientation));
    }
    return played;
}

double Dot(const CQuaternion& a, const CQuaternion& b) { return a.w * b.w + a.v.Dot(b.v); }

CQuaternion Slerp(const CQuaternion& a, const CQuaternion& b, double t) {
    const double theta = std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
    if (theta < 1e-12) return a;
    const double wa = std::sin((1 - t) * theta) / std::sin(theta), wb = std::sin(t * theta) / std::sin(theta);
    return CQuaternion(wa * a.w + wb * b.w, a.v.Scale(wa).Add(b.v.Scale(wb)));
}

double AngleBetween(const CVector3& a, const CVector3& b) {
    return std::atan2(a.Cross(b).Length(), a.Dot(b));
}

class TourPathTest : public testing::TestWithParam<TourCase> {};

TEST_P(TourPathTest, PassesThroughEveryKey) {
    const CTourPath path(GetParam().keys, GetParam().evenTime);
    const CTourAnimation animation = BuildTourAnimation(path);
    EXPECT_TRUE(animation.unboundSegments.empty());
    for (std::size_t i = 0; i < path.Keys().size(); ++i) {
        const double f = path.KeyFraction(i);
        const CTourKey at = path.At(f);
        EXPECT_TRUE(at.position.IsEqual(path.Keys()[i].position)) << "key " << i;
        EXPECT_TRUE(at.target.IsEqual(path.Keys()[i].target)) << "key " << i;
        if (i > 0) {
            EXPECT_GE(f, path.KeyFraction(i - 1));
        }
        if (GetParam().evenTime) {
            EXPECT_NEAR(f, static_cast<double>(i) / (path.Keys().size() - 1), 1e-15);
        }
        // The animation has a key there, at that position.
        const auto found = std::find(animation.fractions.begin(), animation.fractions.end(), f);
        ASSERT_NE(found, animation.fractions.end()) << "key " << i;
        EXPECT_TRUE(animation.positions[found - animation.fractions.begin()].IsEqual(path.Keys()[i].position));
    }
    EXPECT_EQ(animation.fractions.front(), 0.0);
    EXPECT_EQ(animation.fractions.back(), 1.0);
}

// At 1000 instants a segment, the camera the browser plays looks at that instant's target within
// 0.1 degrees, its up within 0.1 degrees of the path's, and stands on the curve within 0.1
// degrees as seen from the target.
TEST_P(TourPathTest, PlayedCameraLooksAtTheTarget) {
    const CTourPath path(GetParam().keys, GetParam().evenTime);
    const Played played = ReadBack(BuildTourAnimation(path));
    double worstView = 0, worstTurn = 0, worstPlace = 0;
    std::size_t j = 0;
    for (std::size_t s = 0; s + 1 < path.Keys().size(); ++s) {
        for (int k = 0; k < 1000; ++k) {
            const double f = path.KeyFraction(s) + (path.KeyFraction(s + 1) - path.KeyFraction(s)) * k / 1000;
            while (j + 2 < played.keys.size() && played.keys[j + 1] <= f) ++j;
            const double t = (f - played.keys[j]) / (played.keys[j + 1] - played.keys[j]);
            const CVector3 position = played.positions[j].Add(played.positions[j + 1].Subtract(played.positions[j]).Scale(t));
            const CAxisAngle orientation = ToAxisAngle(Slerp(played.orientations[j], played.orientations[j + 1], t));
            const CCameraFrame frame = CameraFrame(orientation);
            const CTourKey wanted = path.At(f);
            const CVector3 toTarget = wanted.target.Subtract(position);
            worstView = std::max(worstView, AngleBetween(frame.direction, toTarget));
            const CCameraFrame exact = CameraFrame(PreciseOrientation(position, wanted.target, wanted.up));
            worstTurn = std::max(worstTurn, AngleBetween(frame.up, exact.up));
            worstPlace = std::max(worstPlace, position.Subtract(wanted.position).Length() /
                                                  wanted.target.Subtract(wanted.position).Length());
        }
    }
    EXPECT_LT(worstView, 0.1 * kDegree);
    EXPECT_LT(worstTurn, 0.1 * kDegree);
    EXPECT_LT(worstPlace, std::tan(0.1 * kDegree));
}

// Consecutive keys as written are less than pi apart whichever way a browser reads them: the
// quaternions of the texts lie in one half-space (no long way round), and each axis is on the
// side of the one before (no sign flip).
TEST_P(TourPathTest, ConsecutiveKeysAreUnderPiApart) {
    const Played played = ReadBack(BuildTourAnimation(CTourPath(GetParam().keys, GetParam().evenTime)));
    for (std::size_t i = 1; i < played.orientations.size(); ++i) {
        EXPECT_GT(Dot(played.orientations[i - 1], played.orientations[i]), 0.0) << "key " << i;
        const double turn = 2 * std::acos(std::min(1.0, Dot(played.orientations[i - 1], played.orientations[i])));
        EXPECT_LT(turn, kPi) << "key " << i;
        EXPECT_GE(played.axisAngles[i - 1].axis.Dot(played.axisAngles[i].axis), 0.0) << "key " << i;
        EXPECT_GT(played.keys[i], played.keys[i - 1]) << "key " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tours, TourPathTest, testing::ValuesIn(Cases()), CaseLabel());

// The closed full turn sweeps the whole circle once, the same way round, as played.
TEST(TourPath, FullTurnGoesRoundOnceWithoutTurningBack) {
    const CVector3 o(0, 0, 0);
    const CTourPath path({Key(Around(o, 10, 2, 0), o), Key(Around(o, 10, 2, 2 * kPi / 3), o),
                          Key(Around(o, 10, 2, 4 * kPi / 3), o), Key(Around(o, 10, 2, 0), o)},
                         false);
    EXPECT_TRUE(path.Closed());
    const Played played = ReadBack(BuildTourAnimation(path));
    double swept = 0;
    double before = std::atan2(played.positions[0].x, played.positions[0].z);
    for (std::size_t i = 1; i < played.positions.size(); ++i) {
        const double now = std::atan2(played.positions[i].x, played.positions[i].z);
        const double step = std::remainder(now - before, 2 * kPi);
        EXPECT_GT(step, 0.0) << "key " << i;
        swept += step;
        // The view turns with the camera: the played direction's azimuth follows.
        const CVector3 view = CameraFrame(played.axisAngles[i]).direction;
        EXPECT_NEAR(std::remainder(std::atan2(-view.x, -view.z) - now, 2 * kPi), 0.0, 0.1 * kDegree);
        before = now;
    }
    EXPECT_NEAR(swept, 2 * kPi, 1e-9);
    // Speed is even: the keys are a third of the time apart.
    EXPECT_NEAR(path.KeyFraction(1), 1.0 / 3, 1e-3);
    EXPECT_NEAR(path.KeyFraction(2), 2.0 / 3, 1e-3);
}

// Keys made by orbiting one target (90 and 150 degrees apart) go round it at the keys' distance
// and height, the shorter way round each time, never over the top: the curve through the
// positions cut across above the target, looking straight down. Where the keys' distance and
// height differ, the camera stays between them.
TEST(TourPath, KeysRoundOneTargetGoRoundIt) {
    const CVector3 target(3, -1, 2);
    struct Case {
        const char* name;
        std::vector<CTourKey> keys;
    };
    const Case cases[] = {
        {"Level", {Key(Around(target, 10, 4, 0), target), Key(Around(target, 10, 4, kPi / 2), target),
                   Key(Around(target, 10, 4, kPi / 2 + 5 * kPi / 6), target)}},
        {"CloserAndHigher", {Key(Around(target, 10, 2, 0), target), Key(Around(target, 8, 5, kPi / 2), target),
                             Key(Around(target, 6, 7, kPi / 2 + 5 * kPi / 6), target)}},
        {"BackTheOtherWay", {Key(Around(target, 10, 4, 1), target), Key(Around(target, 10, 4, -0.6), target),
                             Key(Around(target, 10, 4, 2.5), target)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CTourPath path(c.keys, false);
        double lowest = INFINITY, highest = -INFINITY, nearest = INFINITY, farthest = 0;
        for (const CTourKey& key : c.keys) {
            const CVector3 offset = key.position.Subtract(target);
            lowest = std::min(lowest, offset.y);
            highest = std::max(highest, offset.y);
            nearest = std::min(nearest, std::hypot(offset.x, offset.z));
            farthest = std::max(farthest, std::hypot(offset.x, offset.z));
        }
        for (std::size_t s = 0; s + 1 < c.keys.size(); ++s) {
            const CVector3 from = c.keys[s].position.Subtract(target), to = c.keys[s + 1].position.Subtract(target);
            // The shorter way round between these two keys.
            const double turn = std::remainder(std::atan2(to.x, to.z) - std::atan2(from.x, from.z), 2 * kPi);
            double before = std::atan2(from.x, from.z);
            for (int k = 1; k <= 200; ++k) {
                const CTourKey at = path.OnSegment(s, k / 200.0);
                EXPECT_TRUE(at.target.IsEqual(target));
                const CVector3 offset = at.position.Subtract(target);
                const double across = std::hypot(offset.x, offset.z);
                EXPECT_GE(offset.y, lowest - 1e-9 * farthest) << "segment " << s << " at " << k;
                EXPECT_LE(offset.y, highest + 1e-9 * farthest + 0.02 * (highest - lowest)) << "segment " << s << " at " << k;
                EXPECT_GE(across, nearest * 0.98) << "segment " << s << " at " << k << ": cut across";
                EXPECT_LE(across, farthest * 1.02) << "segment " << s << " at " << k;
                const double now = std::atan2(offset.x, offset.z);
                EXPECT_GE(std::remainder(now - before, 2 * kPi) * turn, 0.0) << "segment " << s << " turned back at " << k;
                before = now;
            }
        }
        // Keys at one distance and height keep it all the way.
        if (std::string(c.name) != "CloserAndHigher") {
            for (int k = 0; k <= 1000; ++k) {
                const CVector3 offset = path.At(k / 1000.0).position.Subtract(target);
                EXPECT_NEAR(offset.y, 4, 1e-9);
                EXPECT_NEAR(std::hypot(offset.x, offset.z), 10, 1e-9);
            }
        }
    }
}

// The number of samples follows the bound: a straight dolly needs only its keys, a turn more.
TEST(TourPath, SamplesAsDenselyAsTheBoundNeeds) {
    const CVector3 o(0, 0, 0);
    const CTourAnimation dolly = BuildTourAnimation(CTourPath({Key({0, 0, 20}, o), Key({0, 0, 5}, o)}, false));
    EXPECT_EQ(dolly.fractions.size(), 2u);
    const CTourAnimation turn = BuildTourAnimation(
        CTourPath({Key(Around(o, 10, 0, 0), o), Key(Around(o, 10, 0, kPi / 2), o)}, false));
    EXPECT_GT(turn.fractions.size(), 4u);
    // An even orbit is sampled evenly: no run of extra samples where the solver's angle passes pi.
    std::vector<CTourKey> orbit;
    for (int i = 0; i <= 4; ++i) orbit.push_back(Key(Around(o, 10, 2, i * kPi / 2 + 0.3), o));
    orbit.back() = orbit.front();
    const CTourAnimation even = BuildTourAnimation(CTourPath(orbit, false));
    double shortest = 1, longest = 0;
    for (std::size_t i = 1; i < even.fractions.size(); ++i) {
        shortest = std::min(shortest, even.fractions[i] - even.fractions[i - 1]);
        longest = std::max(longest, even.fractions[i] - even.fractions[i - 1]);
    }
    EXPECT_GT(shortest, longest / 5);
}

// Straight over the target with the up along the view halfway (the keys look at two targets, so
// the camera does not go round one): no sampling can keep the roll there, and the segment is named.
TEST(TourPath, NamesTheSegmentWhereTheViewPassesAlongTheUp) {
    const CVector3 o(0, 0, 0);
    const CTourAnimation over = BuildTourAnimation(
        CTourPath({Key({0, 10, -10}, {0, 0, -0.01}), Key({0, 10, 10}, o), Key({0, 10, 20}, o), Key({0, 10, 30}, o)}, false));
    EXPECT_EQ(over.unboundSegments, std::vector<std::size_t>{0});
}

// Decimals: positions the keys' own (at least two) or more where the camera is close to its
// target, orientations four; --digits N everywhere.
TEST(TourPath, ChoosesDigitsFromTheBound) {
    const CVector3 o(0, 0, 0);
    EXPECT_EQ(BuildTourAnimation(CTourPath({Key({0, 0, 20}, o), Key({10, 0, 20}, o)}, false)).positionDecimals, 2);
    EXPECT_EQ(BuildTourAnimation(CTourPath({Key({0, 0, 20.125}, o), Key({10, 0, 20}, o)}, false)).positionDecimals, 3);
    const CTourAnimation close = BuildTourAnimation(CTourPath({Key({0, 0, 0.5}, o), Key({0.5, 0, 0}, o)}, false));
    EXPECT_GE(close.positionDecimals, 4);
    EXPECT_EQ(close.orientationDecimals, 4);
    const CTourAnimation given = BuildTourAnimation(CTourPath({Key({0, 0, 0.5}, o), Key({0.5, 0, 0}, o)}, false), 7);
    EXPECT_EQ(given.positionDecimals, 7);
    EXPECT_EQ(given.orientationDecimals, 7);
}

}  // namespace
