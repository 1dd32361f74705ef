#include "geometry/format_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "case_label.h"

namespace {

struct FormatCase {
    std::string label;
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
        FormatCase{"Ten", 10.0, "10"}, FormatCase{"TwoAndAHalf", 2.5, "2.50"},
        FormatCase{"OneTenth", 0.1, "0.10"},
        FormatCase{"Hundred", 100.0, "100"}, FormatCase{"Zero", 0.0, "0"},
        FormatCase{"MinusTwoAndAHalf", -2.5, "-2.50"},
        FormatCase{"ThreePointOneFour", 3.14, "3.14"},
        FormatCase{"Millions", 1234567.891, "1234567.89"},
        // Halves go away from zero on the 17-digit value, so exact halves round up...
        FormatCase{"Half_0_125", 0.125, "0.13"}, FormatCase{"Half_0_625", 0.625, "0.63"},
        FormatCase{"Half_Minus0_125", -0.125, "-0.13"},
        // ...and values just below a half (2.675 is 2.67499999999999982...) round down.
        FormatCase{"BelowHalf_2_675", 2.675, "2.67"}, FormatCase{"BelowHalf_1_005", 1.005, "1"},
        // 0.005 is 0.005000000000000000104...: its 17 digits end in a 1 after the 5.
        FormatCase{"AboveHalf_0_005", 0.005, "0.01"}, FormatCase{"UnderHalfACent", 0.0049, "0"},
        // Carries run through every digit.
        FormatCase{"BelowHalf_9_995", 9.995, "9.99"}, FormatCase{"Carry_9_996", 9.996, "10"},
        FormatCase{"Carry_99_999", 99.999, "100"},
        FormatCase{"Carry_Minus99_999", -99.999, "-100"},
        // The sign follows the sign bit, even when the value prints as zero.
        FormatCase{"NegativeZero", -0.0, "-0"}, FormatCase{"SmallNegative", -0.001, "-0"},
        FormatCase{"TinyNegative", -1e-300, "-0"},
        // Digits past the 17th are zeros; no exponent notation.
        FormatCase{"Pow10_17", 1e17, "100000000000000000"},
        FormatCase{"EighteenDigits", 123456789012345678.0, "123456789012345680"},
        FormatCase{"Pow10_300", 1e300, "10000000000000001" + std::string(284, '0')},
        FormatCase{"DenormMin", std::numeric_limits<double>::denorm_min(), "0"},
        FormatCase{"Infinity", std::numeric_limits<double>::infinity(), "inf"},
        FormatCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), "-inf"},
        FormatCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"}),
    CaseLabel());

TEST(FormatNumber, AppendsToExistingText) {
    std::string text = "x=";
    AppendNumber(text, 1.5);
    AppendNumber(text, 99.999);  // the carry must stop at the start of this number
    EXPECT_EQ(text, "x=1.50100");
}

}  // namespace

namespace {

// The rule written out plainly: 17 significant digits, then decimal rounding on the digit
// string at the given decimal, halves away from zero, then decimals that are all zero dropped.
std::string ReferenceFormat(double value, int decimals = 2) {
    char sci[40];
    *std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 16).ptr = '\0';
    std::string digits = std::string(1, sci[0]) + std::string(sci + 2, 16);
    const int exponent = value == 0 ? 0 : std::atoi(sci + 19);
    // Place the digits on a fixed grid from 10^max(exponent, 0) down to 10^-(decimals + 1).
    std::string grid;
    for (int power = std::max(exponent, 0); power >= -decimals - 1; --power) {
        const int index = exponent - power;
        grid += index >= 0 && index < 17 ? digits[index] : '0';
    }
    const bool up = grid.back() >= '5';
    grid.pop_back();
    if (up) {
        int i = static_cast<int>(grid.size()) - 1;
        while (i >= 0 && grid[i] == '9') grid[i--] = '0';
        if (i < 0) grid.insert(grid.begin(), '1'); else ++grid[i];
    }
    const std::string whole = grid.substr(0, grid.size() - decimals);
    const std::string fraction = grid.substr(grid.size() - decimals);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (fraction.find_first_not_of('0') == std::string::npos) return sign + whole;
    return sign + whole + "." + fraction;
}

// Random values of every size, and values a few units in the last place around half-cents,
// where a shortcut through value*100 would round the wrong way.
TEST(FormatNumber, AgreesWithTheDigitStringRule) {
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-6, 20);
    std::uniform_int_distribution<long long> cents(-100000000000, 100000000000);
    std::uniform_int_distribution<int> digits(1, 11);
    for (int i = 0; i < 200000; ++i) {
        const double any = unit(random) * std::pow(10.0, power(random));
        ASSERT_EQ(FormatNumber(any), ReferenceFormat(any)) << std::hexfloat << any;
        // The double nearest a half-cent (what "2.655" reads as) and its neighbours, at every
        // size up to a billion.
        const long long cent = cents(random) % static_cast<long long>(std::pow(10.0, digits(random)));
        double near = (static_cast<double>(cent) + 0.5) / 100.0;
        for (int step = 0; step <= 4; ++step) {
            ASSERT_EQ(FormatNumber(near), ReferenceFormat(near)) << std::hexfloat << near;
            near = std::nextafter(near, (i & 1) ? 1e300 : -1e300);
        }
    }
}

struct DecimalsCase {
    double value;
    int decimals;
    std::string text;
};

class FormatDecimalsCases : public testing::TestWithParam<DecimalsCase> {};

TEST_P(FormatDecimalsCases, WritesThatManyDecimalsOrAWholeNumber) {
    const DecimalsCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text);
    // The reference agrees on the table (it knows only finite values).
    if (std::isfinite(c.value)) {
        EXPECT_EQ(ReferenceFormat(c.value, c.decimals), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatDecimalsCases,
    testing::Values(
        // No decimals: halves away from zero, and no point.
        DecimalsCase{2.5, 0, "3"}, DecimalsCase{-2.5, 0, "-3"}, DecimalsCase{0.49, 0, "0"},
        DecimalsCase{-0.4, 0, "-0"}, DecimalsCase{99.5, 0, "100"}, DecimalsCase{10.0, 0, "10"},
        DecimalsCase{0.05, 1, "0.1"}, DecimalsCase{0.95, 1, "0.9"},  // 0.95 is 0.9499999...
        // Trailing zeros stay unless all of them are zero.
        DecimalsCase{2.5, 3, "2.500"}, DecimalsCase{10.0, 5, "10"}, DecimalsCase{9.99996, 4, "10"},
        DecimalsCase{1.5707963705062866, 5, "1.57080"},
        DecimalsCase{1.5707963705062866, 12, "1.570796370506"},
        // 17 decimals reach past the 17 significant digits: those places are zeros.
        DecimalsCase{0.1, 17, "0.10000000000000001"}, DecimalsCase{1.0 / 3.0, 17, "0.33333333333333331"},
        DecimalsCase{12.375, 17, "12.37500000000000000"},
        DecimalsCase{1e-18, 17, "0"}, DecimalsCase{6e-18, 17, "0.00000000000000001"},
        DecimalsCase{-0.0, 17, "-0"},
        DecimalsCase{std::numeric_limits<double>::infinity(), 5, "inf"},
        DecimalsCase{std::numeric_limits<double>::quiet_NaN(), 0, "nan"}));

// Every decimal count against the plain rule, on values of every size and on values next to a
// half at the rounding place; the two-decimal fast path is among them.
TEST(FormatNumber, AgreesWithTheDigitStringRuleAtEveryDecimalCount) {
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-19, 20);
    std::uniform_int_distribution<long long> steps(-100000000, 100000000);
    for (int decimals = 0; decimals <= 17; ++decimals) {
        const double place = std::pow(10.0, -decimals);
        for (int i = 0; i < 5000; ++i) {
            const double any = unit(random) * std::pow(10.0, power(random));
            ASSERT_EQ(FormatNumber(any, decimals), ReferenceFormat(any, decimals))
                << decimals << " " << std::hexfloat << any;
            const double near = std::nextafter((static_cast<double>(steps(random)) + 0.5) * place,
                                               (i & 1) ? 1e300 : -1e300);
            ASSERT_EQ(FormatNumber(near, decimals), ReferenceFormat(near, decimals))
                << decimals << " " << std::hexfloat << near;
        }
    }
}

}  // namespace
