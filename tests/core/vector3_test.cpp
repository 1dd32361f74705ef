/*
 * Checks how CVector3 parses and formats text, and its exact arithmetic, with gtest. Each parse
 * case is one ParseCase row, run by a parameterized suite: the input text, whether Parse should
 * succeed, and the three components expected afterwards. The test starts from a vector of sevens,
 * so every expected value shows that Parse overwrote that component. The other tests cover
 * two-decimal formatting, exact IsEqual, and NaN or infinity results that do not trap.
 */
#include "geometry/vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "case_label.h"

namespace {

// The components are expected even when ok is false: "1 2" fails yet leaves 1, 2, 0.
struct ParseCase {
    std::string label;
    std::string text;
    bool ok;
    double x, y, z;
};

class Vector3Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Vector3Parse, ReadsFirstThreeTokens) {
    const ParseCase& c = GetParam();
    // Sevens are never an expected value, so any component Parse skipped would fail the exact
    // checks below.
    CVector3 v(7, 7, 7);
    EXPECT_EQ(v.Parse(c.text), c.ok);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.z, c.z);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Vector3Parse,
    testing::Values(
        ParseCase{"Spaces", "0 0 10", true, 0, 0, 10},
        ParseCase{"Commas", "0,0,10", true, 0, 0, 10},
        ParseCase{"CommasAndSpaces", "0, 0 ,10", true, 0, 0, 10},
        ParseCase{"RepeatedSeparators", "  ,, 0 0,,,10  ", true, 0, 0, 10},
        ParseCase{"TwoNumbers", "1 2", false, 1, 2, 0}, ParseCase{"Empty", "", false, 0, 0, 0},
        ParseCase{"SeparatorsOnly", " , ,", false, 0, 0, 0},
        ParseCase{"FourNumbers", "1 2 3 4", true, 1, 2, 3},
        ParseCase{"Letters", "a b c", true, 0, 0, 0},
        ParseCase{"ExponentsAndBareFraction", "1e2 -2.5D1 .5", true, 100, -25, 0.5},
        // Tab is no separator: "1\t2" is one token, worth 1.
        ParseCase{"TabInFirstToken", "1\t2 3 4", true, 1, 3, 4},
        ParseCase{"TabsOnly", "1\t2\t3", false, 1, 0, 0},
        // Bytes outside ASCII are letters like any other.
        ParseCase{"NonAsciiLetters", "\xc3\xa9 2 \xff", true, 0, 2, 0},
        ParseCase{"NoBreakSpace", "1\xc2\xa0" "2 3", false, 1, 3, 0}),
    CaseLabel());

TEST(Vector3, FormatsEachComponent) {
    EXPECT_EQ(CVector3(0, 0, 10).Format(), "0 0 10");
    // Whole values drop their decimals: -0.0001 rounds to "-0" and 0.125 prints as "0.13".
    EXPECT_EQ(CVector3(1.5, -0.0001, 2.25).Format(), "1.50 -0 2.25");
    EXPECT_EQ(CVector3(0.125, 0, 0).Format(), "0.13 0 0");
}

TEST(Vector3, NormalizedKeepsUnitVectorsAndGivesNaNForZero) {
    const CVector3 down = CVector3(0, 0, -10).Normalized();
    EXPECT_TRUE(down.IsEqual(CVector3(0, 0, -1)));

    // A length of exactly 1 returns the vector untouched, even one that division would change.
    const CVector3 unit(0, 1, 0);
    EXPECT_TRUE(unit.Normalized().IsEqual(unit));
    const CVector3 zero = CVector3().Normalized();
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(Vector3, IsEqualIsExact) {
    EXPECT_FALSE(CVector3(0.1 + 0.2, 0, 0).IsEqual(CVector3(0.3, 0, 0)));
    EXPECT_TRUE(CVector3(0.1 + 0.2, 0, 0).IsEqual(CVector3(0.1 + 0.2, 0, 0)));
    // Exact comparison: 0.0 equals -0.0, but 0.1 + 0.2 is one bit away from 0.3.
    EXPECT_TRUE(CVector3(0.0, 0, 0).IsEqual(CVector3(-0.0, 0, 0)));
}

TEST(Vector3, ArithmeticReturnsNewValues) {
    const CVector3 a(1, 2, 3);
    const CVector3 b(4, 5, 6);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) gives (-3, 6, -3); swapping the operands negates it.
    EXPECT_TRUE(a.Cross(b).IsEqual(CVector3(-3, 6, -3)));
    EXPECT_TRUE(b.Cross(a).IsEqual(CVector3(3, -6, 3)));
    EXPECT_EQ(a.Dot(b), 32.0);
    EXPECT_TRUE(a.Add(b).IsEqual(CVector3(5, 7, 9)));
    EXPECT_TRUE(a.Subtract(b).IsEqual(CVector3(-3, -3, -3)));
    EXPECT_TRUE(a.Scale(2).IsEqual(CVector3(2, 4, 6)));
    EXPECT_TRUE(a.Divide(2).IsEqual(CVector3(0.5, 1, 1.5)));
    EXPECT_TRUE(a.Negate().IsEqual(CVector3(-1, -2, -3)));
    // sqrt(4 + 9 + 36) = sqrt(49) is exactly 7.
    EXPECT_EQ(CVector3(2, 3, 6).Length(), 7.0);
    EXPECT_TRUE(a.IsEqual(CVector3(1, 2, 3)));
    // Division by zero does not trap.
    EXPECT_TRUE(std::isinf(a.Divide(0).x));
}

}  // namespace
