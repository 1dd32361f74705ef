#include "geometry/format_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct FormatCase {
    double value;
    std::string text;
};

class FormatNumberCases : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberCases, WritesTwoDecimalsOrAWholeNumber) {
    EXPECT_EQ(FormatNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatNumberCases,
    testing::Values(
        FormatCase{10.0, "10"}, FormatCase{2.5, "2.50"}, FormatCase{0.1, "0.10"},
        FormatCase{100.0, "100"}, FormatCase{0.0, "0"}, FormatCase{-2.5, "-2.50"},
        FormatCase{3.14, "3.14"}, FormatCase{1234567.891, "1234567.89"},
        // Halves go away from zero on the 17-digit value, so exact halves round up...
        FormatCase{0.125, "0.13"}, FormatCase{0.625, "0.63"}, FormatCase{-0.125, "-0.13"},
        // ...and values just below a half (2.675 is 2.67499999999999982...) round down.
        FormatCase{2.675, "2.67"}, FormatCase{1.005, "1"},
        // 0.005 is 0.005000000000000000104...: its 17 digits end in a 1 after the 5.
        FormatCase{0.005, "0.01"}, FormatCase{0.0049, "0"},
        // Carries run through every digit.
        FormatCase{9.995, "9.99"}, FormatCase{9.996, "10"}, FormatCase{99.999, "100"},
        FormatCase{-99.999, "-100"},
        // The sign follows the sign bit, even when the value prints as zero.
        FormatCase{-0.0, "-0"}, FormatCase{-0.001, "-0"}, FormatCase{-1e-300, "-0"},
        // Digits past the 17th are zeros; no exponent notation.
        FormatCase{1e17, "100000000000000000"}, FormatCase{123456789012345678.0, "123456789012345680"},
        FormatCase{1e300, "10000000000000001" + std::string(284, '0')},
        FormatCase{std::numeric_limits<double>::denorm_min(), "0"},
        FormatCase{std::numeric_limits<double>::infinity(), "inf"},
        FormatCase{-std::numeric_limits<double>::infinity(), "-inf"},
        FormatCase{std::numeric_limits<double>::quiet_NaN(), "nan"}));

TEST(FormatNumber, AppendsToExistingText) {
    std::string text = "x=";
    AppendNumber(text, 1.5);
    AppendNumber(text, 99.999);  // the carry must stop at the start of this number
    EXPECT_EQ(text, "x=1.50100");
}

}  // namespace
