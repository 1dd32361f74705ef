#include "calc/view_orientation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/calc_core.h"
#include "camera_cases.h"
#include "case_label.h"
#include "geometry/conversions.h"

namespace {

struct Computed {
    std::string position, target, up, orientation;
};

Computed Compute(const std::string& position, const std::string& target, const std::string& up) {
    CCalcCore calc;
    calc.m_strPosition = position;
    calc.m_strTarget = target;
    calc.m_strUp = up;
    calc.ComputeOrientation();
    return {calc.m_strPosition, calc.m_strTarget, calc.m_strUp, calc.m_strOrientation};
}

TEST(CameraTable, EveryRowRewritesInputsAndPrintsItsOrientation) {
    const auto cases = LoadCameraCases();
    ASSERT_GT(cases.size(), 100u);
    for (const auto& c : cases) {
        SCOPED_TRACE("cameras.tsv line " + std::to_string(c.line));
        const Computed got = Compute(c.position, c.target, c.up);
        EXPECT_EQ(got.position, c.outPosition);
        EXPECT_EQ(got.target, c.outTarget);
        EXPECT_EQ(got.up, c.outUp);
        EXPECT_EQ(got.orientation, c.orientation);
    }
}

struct SolverCase {
    const char* label;
    const char* position;
    const char* target;
    const char* up;
    const char* orientation;
};

class Solver : public testing::TestWithParam<SolverCase> {};

TEST_P(Solver, PrintsOrientation) {
    const SolverCase& c = GetParam();
    EXPECT_EQ(Compute(c.position, c.target, c.up).orientation, c.orientation);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, Solver,
    testing::Values(
        // Initial values: the single-precision quarter turn leaves a tiny roll, printed as 0.
        SolverCase{"InitialValues", "0 0 10", "0 0 0", "0 1 0", "1 0 0 0"},
        // Looking along +z: the half turn is 3.14, not pi (rounding noise prints as -0).
        SolverCase{"LookingAlongPlusZ", "0 0 -10", "0 0 0", "0 1 0", "-0 1 -0 3.14"},
        // Looking straight down with up parallel to the view: no roll.
        SolverCase{"LookingDownUpAlongView", "0 5 0", "0 0 0", "0 1 0", "-1 0 0 1.57"},
        SolverCase{"TiltedUp", "0 0 10", "0 0 0", "1 1 0", "0 0 -1 0.79"},
        // Position equal to target: every rotation falls back.
        SolverCase{"PositionIsTarget", "1 2 3", "1 2 3", "0 1 0", "0 1 0 0"},
        // Zero up that differs from the target: no roll, the first rotation alone.
        SolverCase{"ZeroUp", "0 5 0", "0 0 1", "0 0 0", "-1 0 0 1.77"},
        // Requested up opposite to the camera's up after the first rotation: the roll is a
        // half turn about the view direction, so the camera still looks at the target.
        SolverCase{"UpOppositeAfterFirstTurn", "5 3 -4", "5 -3 1", "0 1 0", "-0 -0.91 -0.42 3.14"},
        // Upside-down camera looking down -z: a half turn about the view direction.
        SolverCase{"UpsideDown", "0 0 10", "0 0 0", "0 -1 0", "0 0 -1 3.14"}),
    CaseLabel());

// Whatever the up, the orientation must turn -z onto the view direction. Small whole-number
// cameras with axis-aligned ups include many whose up must turn right round in the roll.
TEST(Solver, OrientationLooksAtTarget) {
    const CVector3 ups[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const CVector3 targets[] = {{0, 0, 0}, {1, -2, 3}};
    for (const CVector3& target : targets)
        for (int px = -4; px <= 4; ++px)
            for (int py = -4; py <= 4; ++py)
                for (int pz = -4; pz <= 4; ++pz) {
                    const CVector3 position(px, py, pz);
                    if (position.IsEqual(target)) continue;
                    const CVector3 view = target.Subtract(position).Normalized();
                    for (const CVector3& up : ups) {
                        const CAxisAngle r = ViewOrientation(position, target, up);
                        const CVector3 looks = Rotate(CVector3(0, 0, -1), r);
                        // 1e-5: the half turn of 3.14 misses +z by 0.0016 rad (cosine 1 - 1.3e-6).
                        ASSERT_NEAR(looks.Dot(view), 1.0, 1e-5)
                            << "position " << position.Format() << " target " << target.Format()
                            << " up " << up.Format() << " -> " << r.Format();
                    }
                }
}

TEST(Solver, ConstantsKeepTheirExactValues) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kHalfTurn), 0x40091EB851EB851FULL);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kQuarterTurn), 0x3FF921FB60000000ULL);
    EXPECT_EQ(kThreshold, 1e-8);
}

TEST(ComputeOrientation, ClearsUnparsedInputsAndRewritesTheOthers) {
    const Computed got = Compute("1 2", "1.5 2.25 3.125", "0 2 0");
    EXPECT_EQ(got.position, "");
    EXPECT_EQ(got.target, "1.50 2.25 3.13");
    EXPECT_EQ(got.up, "0 2 0");  // as parsed, not normalized
    EXPECT_EQ(got.orientation, "0 1 0 0");

    const Computed empty = Compute("0,0,10.000", "0 0 0", "");
    EXPECT_EQ(empty.position, "0 0 10");
    EXPECT_EQ(empty.up, "");
    EXPECT_EQ(empty.orientation, "0 1 0 0");
}

TEST(ComputeOrientation, UpEqualToTargetUsesDefaultUpButShowsTypedUp) {
    const Computed same = Compute("0 0 10", "1 2 3", "1 2 3");
    EXPECT_EQ(same.up, "1 2 3");
    EXPECT_EQ(same.orientation, Compute("0 0 10", "1 2 3", "0 1 0").orientation);

    const Computed zeros = Compute("0 0 10", "0 0 0", "0 0 0");
    EXPECT_EQ(zeros.up, "0 0 0");
    EXPECT_EQ(zeros.orientation, Compute("0 0 10", "0 0 0", "0 1 0").orientation);
}

}  // namespace
