#include "geometry/classic_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "case_label.h"

namespace {

struct TokenCase {
    std::string label;
    std::string token;
    double value;
};

class ClassicDecimalTokens : public testing::TestWithParam<TokenCase> {};

// Bits compared, so that -0 and +0 differ.
TEST_P(ClassicDecimalTokens, ConvertsLongestNumberPrefix) {
    const TokenCase& c = GetParam();
    const double got = ClassicDecimal(c.token);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.value))
        << "token '" << c.token << "' gave " << got;
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Tokens, ClassicDecimalTokens,
    testing::Values(
        TokenCase{"Exponent", "1e2", 100.0}, TokenCase{"ExponentD", "-2.5D1", -25.0},
        TokenCase{"BareFraction", ".5", 0.5},
        TokenCase{"TrailingPoint", "5.", 5.0}, TokenCase{"PlusSignAndLowerD", "+7d-1", 0.7},
        TokenCase{"UpperEWithSign", "1E+3", 1000.0},
        TokenCase{"LeadingZeros", "000123.4500", 123.45}, TokenCase{"Millionth", "0.000001", 1e-6},
        // Letters give 0; digits followed by letters give the digits.
        TokenCase{"Letters", "abc", 0.0}, TokenCase{"DigitsThenLetters", "12abc", 12.0},
        TokenCase{"DigitThenComma", "3,", 3.0},
        // No hexadecimal, infinity or not-a-number spellings.
        TokenCase{"Hexadecimal", "0x10", 0.0}, TokenCase{"InfWord", "inf", 0.0},
        TokenCase{"NanWord", "nan", 0.0}, TokenCase{"MinusInfWord", "-inf", 0.0},
        // An exponent without digits is not part of the number.
        TokenCase{"ExponentWithoutDigits", "1e", 1.0},
        TokenCase{"SignedExponentWithoutDigits", "1e+", 1.0},
        TokenCase{"DExponentWithoutDigits", "2.5Dx", 2.5},
        TokenCase{"PointAndExponentOnly", ".e5", 0.0},
        // A sign alone is no number; a signed zero keeps its sign.
        TokenCase{"SignAlone", "-", 0.0}, TokenCase{"SignAndPoint", "-.", 0.0},
        TokenCase{"MinusZero", "-0", -0.0}, TokenCase{"MinusZeroWithDecimals", "-0.000", -0.0},
        // Leading white space other than the separators is skipped.
        TokenCase{"LeadingWhiteSpace", "\t\r\n\v\f42", 42.0},
        TokenCase{"TabEndsNumber", "1\t2", 1.0},
        // Out of range: infinities and zeros, as the classic conversion gives.
        TokenCase{"Overflow", "1e400", kInf}, TokenCase{"NegativeOverflow", "-1e400", -kInf},
        TokenCase{"Underflow", "1e-400", 0.0},
        TokenCase{"NegativeUnderflow", "-1e-400", -0.0},
        TokenCase{"HugeExponent", "1e99999999999999999999999", kInf},
        TokenCase{"ZeroWithHugeExponent", "0.0000e99999999999999999999999", 0.0},
        TokenCase{"Max", "1.7976931348623157e308", std::numeric_limits<double>::max()},
        TokenCase{"AboveMax", "1.7976931348623159e308", kInf},
        TokenCase{"DenormMin", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        TokenCase{"BelowDenormMin", "2e-324", 0.0},
        TokenCase{"NormalMin", "2.2250738585072014e-308", std::numeric_limits<double>::min()}),
    CaseLabel());

// Beyond the digits kept, a dropped non-zero digit must still push a halfway case up.
TEST(ClassicDecimal, LongDigitStringsRoundCorrectly) {
    const std::string halfway = "9007199254740993";  // 2^53 + 1: halfway, ties to even 2^53
    EXPECT_EQ(ClassicDecimal(halfway), 9007199254740992.0);
    EXPECT_EQ(ClassicDecimal(halfway + "." + std::string(2000, '0')), 9007199254740992.0);
    EXPECT_EQ(ClassicDecimal(halfway + "." + std::string(2000, '0') + "1"), 9007199254740994.0);
    EXPECT_EQ(ClassicDecimal("0." + std::string(5000, '0') + "1e5010"), 1e9);
    EXPECT_EQ(ClassicDecimal("1" + std::string(300, '0')), 1e300);
    EXPECT_EQ(ClassicDecimal("1" + std::string(400, '0')), kInf);
}

// The GUI toolkit sets the process locale from the environment; a decimal comma must not leak in.
TEST(ClassicDecimal, IgnoresProcessLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        setenv("LOCPATH", OVIX_TEST_LOCALES, 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    ASSERT_EQ(std::atof("1.5"), 1.0) << "the locale should use a decimal comma";
    EXPECT_EQ(ClassicDecimal("1.5"), 1.5);
    EXPECT_EQ(ClassicDecimal("2,5"), 2.0);
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
