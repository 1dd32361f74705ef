// The decimals of numbers written into a scene: as many as typed, and an orientation with as
// many as keep its camera's aim.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "scene/edit/edit_digits.h"
#include "scene/model/viewpoint_world.h"
#include "tests/scene/scene_test_support.h"

namespace {

// The cases show how TokenDecimals counts: decimals after the point, plus the exponent's negative
// power, minus a positive one, and never below 0. So "1.5e-3" gives 1 + 3 = 4, "1.5E+3" gives 1 -
// 3 and counts as 0, and "25e-1" gives 0 + 1 = 1. "1e-30" is held at 17. A token that is not a
// whole number ("1x", "-", "1e") counts 0.
TEST(EditDigits, ATokenCountsTheDecimalsItWasWrittenWith) {
    const std::pair<const char*, int> cases[] = {
        {"0.135", 3}, {"10", 0}, {"-2.50", 2}, {"+.5", 1}, {"7.", 0}, {"1.5e-3", 4}, {"1.5E+3", 0},
        {"25e-1", 1}, {"1e-30", 17}, {"word", 0}, {"1x", 0}, {"-", 0}, {"1e", 0},
    };
    for (const auto& [token, decimals] : cases) EXPECT_EQ(TokenDecimals(token), decimals) << token;
    // Commas and runs of spaces both separate tokens, so "0,0.135  0.15" gives three counts;
    // MostDecimals takes the largest.
    EXPECT_EQ(TextDecimals("0,0.135  0.15"), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(MostDecimals("1 2.25 3.5"), 2);
}

// A value that rounds to zero at the given decimals is written as plain "0", whatever its sign:
// -0.001 at 2 decimals would be "-0.00".
TEST(EditDigits, ANumberForAFileIsNeverMinusZero) {
    EXPECT_EQ(SceneNumber(-0.0, 2), "0");
    EXPECT_EQ(SceneNumber(-0.001, 2), "0");
    EXPECT_EQ(SceneNumber(-0.005, 2), "-0.01");
    EXPECT_EQ(SceneNumber(0.135, 3), "0.135");
    // Fixed decimals keep their trailing zeros here; WithoutTrailingZeros removes them afterwards.
    EXPECT_EQ(SceneNumber(1.6, 2), "1.60");
}

// The view and up of VRML's camera turned by text.
CWorldCamera Turned(const CAxisAngle& orientation) { return WorldCamera(CAffine{}, {}, orientation); }

TEST(EditDigits, AnOrientationKeepsItsAimWithTheFewestDecimals) {
    // Whole turns need no decimals; a quarter turn needs six; no "-0" ever.
    EXPECT_EQ(SceneOrientation(CAxisAngle(1, 0, 0, 0)), "1 0 0 0");
    // The axis's -0.0 parts come out as "0". The angle is cut to six decimals, the fewest that
    // still keep the aim within kOrientationTolerance.
    EXPECT_EQ(SceneOrientation(CAxisAngle(-0.0, 1, -0.0, 1.5707963267948966)), "0 1 0 1.570796");
    EXPECT_EQ(SceneOrientation(CAxisAngle(0, 1, 0, 1.57)), "0 1 0 1.57");

    // A fixed seed makes the 2000 random orientations the same on every run, so a failure can be
    // repeated.
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> unit(-1, 1), angle(0, 3.141592653589793);
    for (int i = 0; i < 2000; ++i) {
        const CAxisAngle exact = CAxisAngle(unit(random), unit(random), unit(random), angle(random)).Normalized();
        const std::string text = SceneOrientation(exact);
        CAxisAngle written;
        ASSERT_TRUE(written.Parse(text));
        const CWorldCamera want = Turned(exact), got = Turned(written);
        // The check compares the camera's view and up vectors rather than the numbers, because a
        // shorter text may still turn the camera the same way.
        ASSERT_LT(got.direction.Subtract(want.direction).Length(), kOrientationTolerance) << text;
        ASSERT_LT(got.up.Subtract(want.up).Length(), kOrientationTolerance) << text;
        ASSERT_EQ(text.find("-0 "), std::string::npos) << text;
    }
}

// Only Viewpoint fields count, and the result is at least 2. In the second scene 0.135 has 3 and
// 1.5708 has 4, giving 4. In the third, the 12 decimals of fieldOfView are held at 9. The
// Transform's 0.123456 is not counted.
TEST(EditDigits, AutoTakesTheDecimalsOfTheScenesViewpoints) {
    const std::pair<const char*, int> cases[] = {
        {"#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n", 2},
        {"#VRML V2.0 utf8\nViewpoint { position 0.0 0.135 0.15 }\nViewpoint { orientation 0 1 0 1.5708 }\n", 4},
        {"#VRML V2.0 utf8\nViewpoint { fieldOfView 0.785398163397 }\n", 9},
        {"#VRML V2.0 utf8\nTransform { translation 0.123456 0 0 }\n", 2},
    };
    for (const auto& [scene, decimals] : cases) EXPECT_EQ(SceneDecimals(LoadText(scene)), decimals) << scene;
}

TEST(EditDigits, AChosenViewpointGetsTheDecimalsItsTargetNeeds) {
    const CSceneModel model = LoadText(
        "#VRML V2.0 utf8\nViewpoint { position 0.0 0.135 0.15 orientation -1 0 0 0.7328 }\n"
        "Viewpoint { position 0 0 10 orientation 0 1 0 1.57 }\nViewpoint { position 0 0 10 }\n");
    const std::tuple<int, double, int> cases[] = {
        {1, 0.2, 6},    // the orientation's 4, one finer, and one for a target 0.2 away
        {2, 10, 4},     // 1.57, one finer: the scene's 4 already
        {3, 10, 4},     // no orientation of its own: the scene's
        {1, 1e-9, 9},   // at most 9
    };
    // A viewpoint's number counts from 1, in the order the viewpoints appear in the file.
    for (const auto& [number, distance, decimals] : cases) {
        EXPECT_EQ(ViewpointDecimals(model, number, distance), decimals) << number << " at " << distance;
    }
}

// Only zeros after a decimal point go, together with the point if nothing is left after it
// ("2.000" to "2", ".0" to "0"). Whole numbers such as "100", separators and a number with an
// exponent stay as written.
TEST(EditDigits, TrailingZerosAddedByFixedDecimalsAreDropped) {
    EXPECT_EQ(WithoutTrailingZeros("0 0.13500 0.1500"), "0 0.135 0.15");
    EXPECT_EQ(WithoutTrailingZeros("2.000, -10.0 .0"), "2 -10 0");
    EXPECT_EQ(WithoutTrailingZeros("100 1.50e10 7"), "100 1.50e10 7");
}

}  // namespace
