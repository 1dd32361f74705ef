// sin, cos, acos and atan2 against MPFR, a reference of any precision: every result must be the
// double nearest the exact value, bit for bit, signed zeros and NaN included.
#include "geometry/correctly_rounded.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/exact_trig.h"
#include "geometry/trig_approximation.h"
#include "geometry/trig_constants.h"

namespace {

enum class Function { Sin, Cos, Acos, Atan2 };

const char* Name(Function f) {
    switch (f) {
        case Function::Sin: return "sin";
        case Function::Cos: return "cos";
        case Function::Acos: return "acos";
        case Function::Atan2: return "atan2";
    }
    return "";
}

// MPFR with the exponent range of doubles, so that subnormal results round as doubles do.
class Reference {
public:
    Reference() {
        // MPFR writes a number as m·2^e with m in [0.5, 1), so the least subnormal double,
        // 2^-1074, has e = -1073 and the largest finite double has e = 1024. These limits make
        // MPFR overflow and underflow exactly where doubles do. The range is MPFR's global setting
        // rather than this object's, so it stays in force after the Reference is gone.
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        // 53 bits is a double's precision, so every double converts in without rounding. The null
        // pointer ends mpfr_inits2's variadic list.
        mpfr_inits2(53, y_, x_, result_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Reference() { mpfr_clears(y_, x_, result_, static_cast<mpfr_ptr>(nullptr)); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // The correctly rounded double of f(y) or, for atan2, f(y, x).
    double Nearest(Function f, double y, double x = 0.0) {
        // x is set for every function but read only by atan2.
        mpfr_set_d(y_, y, MPFR_RNDN);
        mpfr_set_d(x_, x, MPFR_RNDN);
        int ternary = 0;
        switch (f) {
            case Function::Sin: ternary = mpfr_sin(result_, y_, MPFR_RNDN); break;
            case Function::Cos: ternary = mpfr_cos(result_, y_, MPFR_RNDN); break;
            case Function::Acos: ternary = mpfr_acos(result_, y_, MPFR_RNDN); break;
            case Function::Atan2: ternary = mpfr_atan2(result_, y_, x_, MPFR_RNDN); break;
        }
        // A result below 2^-1022 still carries 53 bits here, more than a subnormal double holds.
        // mpfr_subnormalize rounds it again to the bits that remain, and uses ternary to avoid
        // rounding twice in the same direction. Without this step, mpfr_get_d would round a second
        // time and could land one double off.
        mpfr_subnormalize(result_, ternary, MPFR_RNDN);
        return mpfr_get_d(result_, MPFR_RNDN);
    }

    // |approximation - f(y, x)| at 400 bits.
    double Error(Function f, double y, double x, double hi, double lo) {
        mpfr_t a, b, exact, sum;
        // 400 bits is far beyond the roughly 106 bits a hi + lo pair can carry, so rounding exact
        // adds next to nothing to the measured error.
        mpfr_inits2(400, a, b, exact, sum, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_d(a, y, MPFR_RNDN);
        mpfr_set_d(b, x, MPFR_RNDN);
        switch (f) {
            case Function::Sin: mpfr_sin(exact, a, MPFR_RNDN); break;
            case Function::Cos: mpfr_cos(exact, a, MPFR_RNDN); break;
            case Function::Acos: mpfr_acos(exact, a, MPFR_RNDN); break;
            case Function::Atan2: mpfr_atan2(exact, a, b, MPFR_RNDN); break;
        }
        mpfr_set_d(sum, hi, MPFR_RNDN);
        // At 400 bits, hi + lo is the exact sum of the two doubles before the exact value is
        // subtracted.
        mpfr_add_d(sum, sum, lo, MPFR_RNDN);
        mpfr_sub(sum, sum, exact, MPFR_RNDN);
        const double error = std::fabs(mpfr_get_d(sum, MPFR_RNDU));
        mpfr_clears(a, b, exact, sum, static_cast<mpfr_ptr>(nullptr));
        return error;
    }

private:
    // These are kept across calls so that Nearest allocates nothing per argument; the copy
    // operations are deleted because an mpfr_t owns its limbs.
    mpfr_t y_, x_, result_;
};

// The functions under test. x is read only for atan2, as in Exact and Approximate.
double Ours(Function f, double y, double x = 0.0) {
    switch (f) {
        case Function::Sin: return cr::sin(y);
        case Function::Cos: return cr::cos(y);
        case Function::Acos: return cr::acos(y);
        case Function::Atan2: return cr::atan2(y, x);
    }
    return 0.0;
}

// The exact path called by itself, so a test can check it on arguments the fast path would
// otherwise settle first.
double Exact(Function f, double y, double x = 0.0) {
    switch (f) {
        case Function::Sin: return ExactSin(y);
        case Function::Cos: return ExactCos(y);
        case Function::Acos: return ExactAcos(y);
        case Function::Atan2: return ExactAtan2(y, x);
    }
    return 0.0;
}

// The fast path's result for the argument: whether one was found, the pair hi + lo, and the error
// bound it reports about itself.
TrigApproximation Approximate(Function f, double y, double x = 0.0) {
    switch (f) {
        case Function::Sin: return ApproximateSin(y);
        case Function::Cos: return ApproximateCos(y);
        case Function::Acos: return ApproximateAcos(y);
        case Function::Atan2: return ApproximateAtan2(y, x);
    }
    return {};
}

// cr::sincos's half for sin and cos, which must be what sin and cos give.
double FromSinCos(Function f, double x) {
    // One call yields both halves, and each half is held to the same double as the single
    // function.
    const cr::SinAndCos both = cr::sincos(x);
    return f == Function::Sin ? both.sin : both.cos;
}

bool TakesSinCos(Function f) { return f == Function::Sin || f == Function::Cos; }

// Bit for bit, with every NaN alike.
bool Same(double a, double b) {
    // Any two NaNs match, whatever their sign or payload bits. Every other value must match in all
    // 64 bits, so 0.0 and -0.0 differ here where == would call them equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string Describe(Function f, double y, double x, double got, double want) {
    // Four %a numbers of a couple of dozen characters each, plus the name, fit well within 200.
    char text[200];
    if (f == Function::Atan2) {
        std::snprintf(text, sizeof text, "atan2(%a, %a) = %a, nearest %a", y, x, got, want);
    } else {
        std::snprintf(text, sizeof text, "%s(%a) = %a, nearest %a", Name(f), y, got, want);
    }
    return text;
}

struct Argument {
    Function f;
    double y, x;
};

// Moves v by ulps representable doubles: up for a positive count, down for a negative one.
// Step(1.0, 1) is 1 + 2^-52, but Step(1.0, -1) is 1 - 2^-53, because the spacing halves below 1.
double Step(double v, int ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, std::numeric_limits<double>::infinity());
    for (; ulps < 0; ++ulps) v = std::nextafter(v, -std::numeric_limits<double>::infinity());
    return v;
}

// Arguments where a last bit is easily lost: around the tiny-argument cut-offs, next to
// multiples of pi/2 (whose sine or cosine nearly vanishes), near +-1 and 0 for acos, and the
// axes, diagonals and extreme ratios for atan2.
std::vector<Argument> HardArguments() {
    std::vector<Argument> all;
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Each value is stepped three doubles each way and taken with both signs, for both functions:
    // 6 × 7 × 2 × 2 = 168 arguments.
    for (const double v : {0x1p-26, 0x1p-27, 0x1p-30, 0x1p-20, 1e-300, 0x1p-1022}) {
        for (int ulps = -3; ulps <= 3; ++ulps) {
            for (const double s : {v, -v}) {
                all.push_back({Function::Sin, Step(s, ulps), 0.0});
                all.push_back({Function::Cos, Step(s, ulps), 0.0});
            }
        }
    }
    for (const double k : {1.0, 2.0, 3.0, 4.0, 5.0, 7.0, 100.0, 355.0, 1000.0, 65536.0, 1e6, 6381956970095103.0}) {
        // The product is rounded to a double, so it lies near, not at, k·π/2. Stepping four
        // doubles each way surrounds the true multiple.
        const double multiple = k * (std::numbers::pi / 2);
        for (int ulps = -4; ulps <= 4; ++ulps) {
            for (const double s : {multiple, -multiple}) {
                all.push_back({Function::Sin, Step(s, ulps), 0.0});
                all.push_back({Function::Cos, Step(s, ulps), 0.0});
            }
        }
    }
    for (const double v : {1e22, 0x1p1023, std::numeric_limits<double>::max(), 0x1p20, 0.78, 0.785398163397448, 2.356194490192345}) {
        all.push_back({Function::Sin, v, 0.0});
        // cos takes -v, so these large arguments are tried with both signs across the two
        // functions.
        all.push_back({Function::Cos, -v, 0.0});
    }
    for (const double v : {1.0, -1.0, 0.5, -0.5, 0.0, 0x1p-30, 0x1p-1074, 0.7071067811865476}) {
        // Stepping 1.0 up or -1.0 down leaves [-1, 1]. MPFR gives NaN there, so these cases also
        // require NaN from cr::acos.
        for (int ulps = -6; ulps <= 6; ++ulps) all.push_back({Function::Acos, Step(v, ulps), 0.0});
    }
    for (const double y : {1.0, -1.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 3e-308, 1e-300, 1e300, 0x1p900, 0x1p-900, 0x1.8p-1073}) {
        // Each pair is also taken swapped, giving 11 × 11 × 2 = 242 pairs. They include ratios far
        // below the least double, such as 2^-1074 over 1e300, and far above the largest, such as
        // 1e300 over 2^-1074.
        for (const double x : {1.0, -1.0, 2.0, -0.5, 0x1p-1074, -0x1p-1074, 1e300, -1e300, 0x1p901, 0x1p-899, 2.0 * 0x1p-1074}) {
            all.push_back({Function::Atan2, y, x});
            all.push_back({Function::Atan2, x, y});
        }
    }
    for (int ulps = -3; ulps <= 3; ++ulps) {
        // The results are close to π/4, 3π/4 and -3π/4, in that order, with y (or x in the last)
        // stepped three doubles each way.
        all.push_back({Function::Atan2, Step(1.0, ulps), 1.0});
        all.push_back({Function::Atan2, Step(1.0, ulps), -1.0});
        all.push_back({Function::Atan2, -1.0, Step(-1.0, ulps)});
    }
    // atan(2^-1074) lies just below 2^-1074, and its nearest double is 2^-1074 itself.
    all.push_back({Function::Atan2, tiny, 1.0});
    return all;
}

// NaN, infinities, signed zeros and arguments outside acos's domain, as C gives them.
TEST(CorrectlyRounded, SpecialValuesAsC) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Reference reference;
    std::vector<Argument> all;
    for (const double v : {0.0, -0.0, inf, -inf, nan}) {
        all.push_back({Function::Sin, v, 0.0});
        all.push_back({Function::Cos, v, 0.0});
    }
    // nextafter(1.0, 2.0) and -1.5 are just and well outside acos's domain.
    for (const double v : {1.0, -1.0, 0.0, -0.0, std::nextafter(1.0, 2.0), -1.5, inf, -inf, nan}) {
        all.push_back({Function::Acos, v, 0.0});
    }
    // Every pair of the seven values, 49 in all, including each sign of zero against each sign of
    // zero.
    for (const double y : {0.0, -0.0, 1.0, -1.0, inf, -inf, nan}) {
        for (const double x : {0.0, -0.0, 1.0, -1.0, inf, -inf, nan}) all.push_back({Function::Atan2, y, x});
    }
    for (const Argument& a : all) {
        const double got = Ours(a.f, a.y, a.x), want = reference.Nearest(a.f, a.y, a.x);
        EXPECT_TRUE(Same(got, want)) << Describe(a.f, a.y, a.x, got, want);
        if (TakesSinCos(a.f)) {
            // Here got is the single function's result, so the message reports that value even
            // when it is the sincos half that failed.
            EXPECT_TRUE(Same(FromSinCos(a.f, a.y), want)) << "sincos: " << Describe(a.f, a.y, a.x, got, want);
        }
    }
    // A few written out, so that the table does not rest on the reference alone.
    EXPECT_TRUE(Same(cr::atan2(0.0, -0.0), kPi.hi));
    // With y = +0 and x = -0 the result is π, whose double is kPi.hi. With y = -0 and x = +0, the
    // zero keeps y's sign.
    EXPECT_TRUE(Same(cr::atan2(-0.0, 0.0), -0.0));
    EXPECT_TRUE(Same(cr::sin(-0.0), -0.0));
    EXPECT_TRUE(Same(cr::acos(1.0), 0.0));
}

TEST(CorrectlyRounded, HardArgumentsAreNearest) {
    Reference reference;
    for (const Argument& a : HardArguments()) {
        const double got = Ours(a.f, a.y, a.x), want = reference.Nearest(a.f, a.y, a.x);
        // ASSERT stops at the first wrong result, so one bad region reports once rather than for
        // every argument after it.
        ASSERT_TRUE(Same(got, want)) << Describe(a.f, a.y, a.x, got, want);
        if (TakesSinCos(a.f)) {
            const double both = FromSinCos(a.f, a.y);
            ASSERT_TRUE(Same(both, want)) << "sincos: " << Describe(a.f, a.y, a.x, both, want);
        }
    }
}

// Random arguments: uniform over the ranges the calculator uses, and random bit patterns, which
// reach every exponent.
std::vector<Argument> RandomArguments(int count, std::uint64_t seed) {
    // A fixed seed gives the same arguments on every run, so a failure can be reproduced.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> angle(-8.0, 8.0), unit(-1.0, 1.0);
    const auto anyDouble = [&] {
        double v;
        // Bit patterns that are NaN or infinite are drawn again, so only finite values are
        // produced.
        do v = std::bit_cast<double>(random()); while (!std::isfinite(v));
        return v;
    };
    std::vector<Argument> all;
    for (int i = 0; i < count; ++i) {
        all.push_back({Function::Sin, angle(random), 0.0});
        all.push_back({Function::Cos, angle(random), 0.0});
        all.push_back({Function::Acos, unit(random), 0.0});
        all.push_back({Function::Atan2, unit(random), unit(random)});
        // acos next to 1, where its argument's last bits count most.
        all.push_back({Function::Acos, 1.0 - std::ldexp(unit(random) + 1.0, -(i % 50)), 0.0});
        // Every fourth i adds three arguments to the five above. A count of 20000 therefore gives
        // 100000 + 15000 = 115000 arguments.
        if (i % 4 == 0) {
            all.push_back({Function::Sin, anyDouble(), 0.0});
            all.push_back({Function::Cos, anyDouble(), 0.0});
            all.push_back({Function::Atan2, anyDouble(), anyDouble()});
        }
    }
    return all;
}

TEST(CorrectlyRounded, RandomArgumentsAreNearest) {
    Reference reference;
    for (const Argument& a : RandomArguments(20000, 35)) {
        const double got = Ours(a.f, a.y, a.x), want = reference.Nearest(a.f, a.y, a.x);
        ASSERT_TRUE(Same(got, want)) << Describe(a.f, a.y, a.x, got, want);
        if (TakesSinCos(a.f)) {
            const double both = FromSinCos(a.f, a.y);
            ASSERT_TRUE(Same(both, want)) << "sincos: " << Describe(a.f, a.y, a.x, both, want);
        }
    }
}

// The fast path's error bound must hold, or its rounding test could pass with the wrong double.
TEST(CorrectlyRounded, ApproximationsStayWithinTheirBound) {
    Reference reference;
    std::vector<Argument> all = RandomArguments(5000, 7);
    const std::vector<Argument> hard = HardArguments();
    all.insert(all.end(), hard.begin(), hard.end());
    for (const Argument& a : all) {
        // Only arguments inside these limits are handed to Approximate: acos strictly inside (-1,
        // 1), atan2 with both coordinates finite and non-zero, and sin and cos finite with |y| at
        // least 2^-27.
        const bool fastDomain = a.f == Function::Acos ? std::fabs(a.y) < 1.0
                                : a.f == Function::Atan2 ? a.y != 0.0 && a.x != 0.0 && std::isfinite(a.y) && std::isfinite(a.x)
                                                         : std::isfinite(a.y) && std::fabs(a.y) >= 0x1p-27;
        if (!fastDomain) continue;
        const TrigApproximation approximation = Approximate(a.f, a.y, a.x);
        // No approximation was produced, so there is no bound to check.
        if (!approximation.found) continue;
        const double error = reference.Error(a.f, a.y, a.x, approximation.hi, approximation.lo);
        // The distance of hi + lo from the 400-bit value may not exceed the bound the
        // approximation reports.
        ASSERT_LE(error, approximation.error) << Describe(a.f, a.y, a.x, approximation.hi, approximation.lo);
    }
}

// The exact path alone, which the fast path rarely leaves anything to: on random and hard
// arguments, and on those where the fast path's rounding test fails.
TEST(CorrectlyRounded, ExactPathIsNearest) {
    Reference reference;
    std::vector<Argument> all = RandomArguments(500, 11);
    const std::vector<Argument> hard = HardArguments();
    all.insert(all.end(), hard.begin(), hard.end());
    std::size_t undecided = 0;
    // The 50000-count draw, 287500 arguments, is searched only for those where RoundsTo cannot
    // pick a double from the approximation. Only those join the list, not the whole draw.
    for (const Argument& a : RandomArguments(50000, 13)) {
        double out;
        const bool exactDomain = a.f != Function::Acos || std::fabs(a.y) < 1.0;
        if (exactDomain && !RoundsTo(Approximate(a.f, a.y, a.x), out)) {
            all.push_back(a);
            ++undecided;
        }
    }
    // Without this check, the test could pass while the collected arguments never included one the
    // fast path left undecided.
    EXPECT_GT(undecided, 0u) << "no argument reached the exact path";
    for (const Argument& a : all) {
        // The same limits as the fast-path test. Arguments collected above can still fall outside
        // them, for example an atan2 with a zero coordinate.
        const bool domain = a.f == Function::Acos ? std::fabs(a.y) < 1.0
                            : a.f == Function::Atan2 ? a.y != 0.0 && a.x != 0.0 && std::isfinite(a.y) && std::isfinite(a.x)
                                                     : std::isfinite(a.y) && std::fabs(a.y) >= 0x1p-27;
        if (!domain) continue;
        const double got = Exact(a.f, a.y, a.x), want = reference.Nearest(a.f, a.y, a.x);
        ASSERT_TRUE(Same(got, want)) << "exact path: " << Describe(a.f, a.y, a.x, got, want);
    }
}

// The hexadecimal constants against a 400-bit pi.
TEST(CorrectlyRounded, PiConstants) {
    mpfr_t pi, part;
    mpfr_inits2(400, pi, part, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(pi, MPFR_RNDN);
    // hi must be π/2^h rounded to the nearest double, and lo the rounded remainder π/2^h - hi.
    // Together they carry about 106 bits of π.
    const auto check = [&](DoubleDouble value, int halvings) {
        // Dividing by a power of two only changes the exponent, so part is exact at 400 bits.
        mpfr_div_2ui(part, pi, static_cast<unsigned long>(halvings), MPFR_RNDN);
        EXPECT_EQ(value.hi, mpfr_get_d(part, MPFR_RNDN));
        mpfr_sub_d(part, part, value.hi, MPFR_RNDN);
        EXPECT_EQ(value.lo, mpfr_get_d(part, MPFR_RNDN));
    };
    check(kPi, 0);
    check(kPiOver2, 1);
    mpfr_div_2ui(part, pi, 1, MPFR_RNDN);
    // The parts are subtracted in order, and what remains must be below 2^-122.
    for (const double p : kPiOver2Parts) mpfr_sub_d(part, part, p, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(part, MPFR_RNDN)), 0x1p-122);
    for (const double p : {kPiOver2Parts[0], kPiOver2Parts[1]}) {
        int exponent = 0;
        const double mantissa = std::frexp(p, &exponent);
        // frexp leaves the mantissa in [0.5, 1). It is an integer after scaling by 2^33 only if it
        // has at most 33 significant bits. For example, 1.5 gives mantissa 0.75, and 0.75 × 2^33
        // is an integer.
        EXPECT_EQ(std::ldexp(mantissa, 33), std::trunc(std::ldexp(mantissa, 33))) << "more than 33 bits";
    }
    mpfr_clears(pi, part, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
