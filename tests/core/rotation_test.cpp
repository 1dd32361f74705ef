#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/axis_angle.h"
#include "geometry/conversions.h"
#include "geometry/quaternion.h"

namespace {

constexpr double kQuarter = std::numbers::pi / 2;

void ExpectNear(const CVector3& got, const CVector3& want, double tolerance = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Rotation, ZeroTurnRoundTripsToTheVrmlIdentity) {
    const CQuaternion q(CAxisAngle(0, 1, 0, 0));
    EXPECT_EQ(q.w, 1.0);
    EXPECT_TRUE(q.v.IsEqual(CVector3(0, 0, 0)));
    EXPECT_EQ(ToAxisAngle(q).Format(), "0 1 0 0");
    EXPECT_EQ(CAxisAngle(q).Format(), "0 1 0 0");
}

TEST(Rotation, AxisLengthDoesNotMatter) {
    const CQuaternion longAxis(CAxisAngle(0, 2, 0, 1));
    const CQuaternion unitAxis(CAxisAngle(0, 1, 0, 1));
    EXPECT_EQ(longAxis.w, unitAxis.w);
    EXPECT_TRUE(longAxis.v.IsEqual(unitAxis.v));
}

TEST(Rotation, DegenerateValuesFallBackWithoutTrapping) {
    // w = -1: sin of the half angle is (almost) 0, so the axis falls back but the angle stays 2pi.
    const CAxisAngle full = ToAxisAngle(CQuaternion(-1.0, CVector3()));
    EXPECT_TRUE(full.axis.IsEqual(CVector3(0, 1, 0)));
    EXPECT_NEAR(full.angle, 2 * std::numbers::pi, 1e-12);
    EXPECT_EQ(full.Format(), "0 1 0 6.28");

    // w outside [-1, 1]: NaN angle, fallback axis.
    const CAxisAngle bad = ToAxisAngle(CQuaternion(2.0, CVector3()));
    EXPECT_TRUE(bad.axis.IsEqual(CVector3(0, 1, 0)));
    EXPECT_TRUE(std::isnan(bad.angle));

    // The default axis-angle has a zero axis: its quaternion is NaN throughout.
    const CQuaternion none{CAxisAngle()};
    EXPECT_TRUE(std::isnan(none.v.x) && std::isnan(none.v.y) && std::isnan(none.v.z));
}

TEST(Rotation, RotateTurnsByTheRightHandRule) {
    ExpectNear(Rotate(CVector3(0, 0, -1), CAxisAngle(1, 0, 0, kQuarter)), CVector3(0, 1, 0));
    ExpectNear(Rotate(CVector3(1, 0, 0), CAxisAngle(0, 0, 1, kQuarter)), CVector3(0, 1, 0));
    ExpectNear(Rotate(CVector3(1, 2, 3), CAxisAngle(0, 0, 5, kQuarter)), CVector3(-2, 1, 3));
    // The zero turn leaves a vector exactly as it was.
    EXPECT_TRUE(Rotate(CVector3(0, 1, 0), CAxisAngle(0, 1, 0, 0)).IsEqual(CVector3(0, 1, 0)));
}

// A.Multiply(B) applies A first, then B; the Hamilton product A*B would apply B first.
TEST(Rotation, MultiplyAppliesTheReceiverFirst) {
    const CAxisAngle aboutZ(0, 0, 1, kQuarter);
    const CAxisAngle aboutX(1, 0, 0, kQuarter);
    const CAxisAngle composed = ToAxisAngle(CQuaternion(aboutZ).Multiply(CQuaternion(aboutX)));
    for (const CVector3& p : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0.3, -2, 5)}) {
        const CVector3 zThenX = Rotate(Rotate(p, aboutZ), aboutX);
        ExpectNear(Rotate(p, composed), zThenX);
    }
    // (1, 0, 0): z then x gives (0, 0, 1); x then z would give (0, 1, 0).
    ExpectNear(Rotate(CVector3(1, 0, 0), composed), CVector3(0, 0, 1));
}

TEST(Rotation, InverseUndoesANonUnitQuaternion) {
    const CQuaternion q(2.0, CVector3(1, -3, 0.5));
    const CQuaternion product = q.Multiply(q.Inverse());
    EXPECT_NEAR(product.w, 1.0, 1e-15);
    ExpectNear(product.v, CVector3(0, 0, 0), 1e-15);
    EXPECT_EQ(q.NormSquared(), 14.25);
    EXPECT_TRUE(q.Conjugate().v.IsEqual(CVector3(-1, 3, -0.5)));
}

}  // namespace
