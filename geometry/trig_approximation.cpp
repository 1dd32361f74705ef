#include "geometry/trig_approximation.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "geometry/double_double.h"
#include "geometry/trig_constants.h"

// Tables of sin, cos and atan at multiples of 1/256, built by the compiler in double-double: an
// argument is split into the nearest multiple and a remainder below 1/512, whose series needs few
// terms and whose higher terms are small enough for plain doubles.
namespace {

constexpr double kStep = 1.0 / 256;

struct SinCos {
    DoubleDouble sin, cos;
};

// Up to a little past pi/4, where reduced arguments end.
constexpr int kSinCosEntries = 203;

// sin and cos of one step by their series, then each entry the last one turned by one step.
// Turning keeps the error growing by a few units of 2^-106 a step: below 2^-96 at the end.
constexpr std::array<SinCos, kSinCosEntries> kSinCosTable = [] {
    DoubleDouble s{}, c{1.0, 0.0}, term{1.0, 0.0};
    for (int n = 1; n <= 16; ++n) {
        term = Divide(Multiply(term, kStep), {static_cast<double>(n), 0.0});
        const DoubleDouble signedTerm = (n % 4 == 1 || n % 4 == 0) ? term : Negate(term);
        if (n % 2 == 1) s = Add(s, signedTerm); else c = Add(c, signedTerm);
    }
    std::array<SinCos, kSinCosEntries> table{};
    table[0] = {{0.0, 0.0}, {1.0, 0.0}};
    for (int i = 1; i < kSinCosEntries; ++i) {
        const SinCos& last = table[i - 1];
        table[i] = {Add(Multiply(last.sin, c), Multiply(last.cos, s)),
                    Add(Multiply(last.cos, c), Negate(Multiply(last.sin, s)))};
    }
    return table;
}();

// atan(i/256) for i = 0..256: atan((i+1)/256) - atan(i/256) is atan(256 / (65536 + i (i + 1))),
// whose series in an argument below 2^-8 is done after eight terms.
constexpr std::array<DoubleDouble, 257> kAtanTable = [] {
    std::array<DoubleDouble, 257> table{};
    for (int i = 0; i < 256; ++i) {
        const DoubleDouble d = Divide({256.0, 0.0}, {65536.0 + i * (i + 1.0), 0.0});
        const DoubleDouble d2 = Multiply(d, d);
        DoubleDouble sum = d, power = d;
        for (int n = 1; n <= 8; ++n) {
            power = Multiply(power, d2);
            const DoubleDouble term = Divide(power, {2.0 * n + 1.0, 0.0});
            sum = Add(sum, n % 2 == 1 ? Negate(term) : term);
        }
        table[i + 1] = Add(table[i], sum);
    }
    return table;
}();

// Relative error of the evaluations below, with room: the tables (2^-96), the double-double
// steps (a few 2^-104) and the terms done in plain doubles (below 2^-69 of the result).
constexpr double kEvaluationError = 0x1p-67;

// sin(a + t) and cos(a + t) of a reduced argument 0 <= r <= pi/4 + 2^-20, as hi + lo.
SinCos SinCosReduced(DoubleDouble r) {
    const int i = static_cast<int>(r.hi * 256.0 + 0.5);
    const double a = i * kStep;
    // r.hi - a is exact: both lie within a factor two of each other, or a is zero.
    const DoubleDouble t = TwoSum(r.hi - a, r.lo);
    const double t2 = t.hi * t.hi;
    // sin t - t and cos t - 1, |t| <= 2^-9: the next terms are below 2^-80 of them.
    const double sinRest = t.hi * t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040)));
    const double cosRest = t2 * (-0.5 + t2 * (1.0 / 24 + t2 * (-1.0 / 720 + t2 * (1.0 / 40320)))) - t.hi * t.lo;
    const SinCos& at = kSinCosTable[i];
    // sin(a + t) = sin a + cos a t + (sin a (cos t - 1) + cos a (sin t - t)), and cos alike.
    const DoubleDouble sinMain = Add(at.sin, Multiply(at.cos, t));
    const DoubleDouble cosMain = Add(at.cos, Negate(Multiply(at.sin, t)));
    return {Add(sinMain, at.sin.hi * cosRest + at.cos.hi * sinRest),
            Add(cosMain, at.cos.hi * cosRest - at.sin.hi * sinRest)};
}

// x - k pi/2 in double-double with the k of the nearest multiple, and a bound on its error.
struct Reduced {
    DoubleDouble r;
    int quadrant;  // k mod 4
    double error;
};

bool Reduce(double x, Reduced& out) {
    if (std::fabs(x) <= 0.78) {
        out = {{x, 0.0}, 0, 0.0};
        return true;
    }
    // Beyond 2^20 k pi/2 no longer splits into the exact products below.
    if (!(std::fabs(x) < 0x1p20)) return false;
    const double k = std::nearbyint(x * kTwoOverPi);
    // k P1 and k P2 are exact (33-bit parts, |k| < 2^20); x - k P1 is exact by Sterbenz's lemma.
    const double r1 = x - k * kPiOver2Parts[0];
    const DoubleDouble r2 = TwoSum(r1, -(k * kPiOver2Parts[1]));
    const DoubleDouble p3 = TwoProduct(k, kPiOver2Parts[2]);
    const DoubleDouble r3 = TwoSum(r2.hi, -p3.hi);
    const DoubleDouble r = FastTwoSum(r3.hi, (r3.lo + r2.lo) - p3.lo);
    // pi/2 - P1 - P2 - P3 is below 2^-122, times k; the last sums round at 2^-104 or less.
    out = {r, static_cast<int>(static_cast<std::int64_t>(k) & 3), std::fabs(k) * 0x1p-121 + 0x1p-103};
    return true;
}

TrigApproximation FromParts(DoubleDouble value, double extraError) {
    const DoubleDouble v = FastTwoSum(value.hi, value.lo);
    return {v.hi, v.lo, std::fabs(v.hi) * kEvaluationError + extraError, true};
}

TrigApproximation SinOrCos(double x, bool cosine) {
    Reduced reduced;
    if (!Reduce(x, reduced)) return {};
    const bool negative = reduced.r.hi < 0.0;
    const SinCos sc = SinCosReduced(negative ? Negate(reduced.r) : reduced.r);
    const DoubleDouble sinR = negative ? Negate(sc.sin) : sc.sin;
    const DoubleDouble cosR = sc.cos;
    // sin(r + k pi/2) and cos(r + k pi/2) by quadrant; cos x = sin(x + pi/2).
    const int quadrant = (reduced.quadrant + (cosine ? 1 : 0)) & 3;
    const DoubleDouble value = quadrant == 0 ? sinR : quadrant == 1 ? cosR : quadrant == 2 ? Negate(sinR) : Negate(cosR);
    // sin and cos have slopes of at most 1: the reduction's error passes through unchanged.
    return FromParts(value, reduced.error);
}

// atan q for 0 <= q <= 1: atan c from the table at the nearest multiple c, plus atan of
// t = (q - c) / (1 + q c), |t| <= 2^-9.
DoubleDouble Atan(DoubleDouble q) {
    const int i = static_cast<int>(q.hi * 256.0 + 0.5);
    const double c = i * kStep;
    const DoubleDouble t = Divide(TwoSum(q.hi - c, q.lo), Add(Multiply(q, c), 1.0));
    const double t2 = t.hi * t.hi;
    const double rest = t.hi * t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7 + t2 * (1.0 / 9))));
    return Add(Add(kAtanTable[i], t), rest);
}

// The angle of (x, y) for x, y >= 0, not both zero, in [0, pi/2]: atan of the smaller over the
// larger, so that the series always sees an argument up to 1.
DoubleDouble AngleInQuadrant(DoubleDouble y, DoubleDouble x) {
    if (y.hi <= x.hi) return Atan(Divide(y, x));
    return Add(kPiOver2, Negate(Atan(Divide(x, y))));
}

}  // namespace

TrigApproximation ApproximateSin(double x) { return SinOrCos(x, false); }

TrigApproximation ApproximateCos(double x) { return SinOrCos(x, true); }

// acos x is the angle of (x, sqrt(1 - x^2)), with 1 - x^2 = (1 - |x|) (1 + |x|) kept whole.
TrigApproximation ApproximateAcos(double x) {
    const double magnitude = std::fabs(x);
    const DoubleDouble square = Multiply(TwoSum(1.0, -magnitude), TwoSum(1.0, magnitude));
    const DoubleDouble sine = SquareRoot(square, std::sqrt(square.hi));
    const DoubleDouble angle = AngleInQuadrant(sine, {magnitude, 0.0});
    return FromParts(x < 0.0 ? Add(kPi, Negate(angle)) : angle, 0.0);
}

TrigApproximation ApproximateAtan2(double y, double x) {
    double ay = std::fabs(y), ax = std::fabs(x);
    const int ey = std::ilogb(ay), ex = std::ilogb(ax);
    // The ratio's products must stay normal. A tiny angle near zero goes to the exact path; one
    // next to pi/2 or pi only needs the smaller side to count as zero, with its ratio as error.
    double dropped = 0.0;
    if (ey - ex < -900 || ey - ex > 900) {
        if (ey < ex && x > 0.0) return {};
        (ey < ex ? ay : ax) = 0.0;
        dropped = 0x1p-900;
    }
    const int scale = ey > ex ? ey : ex;
    ay = std::ldexp(ay, -scale);
    ax = std::ldexp(ax, -scale);
    DoubleDouble angle = AngleInQuadrant({ay, 0.0}, {ax, 0.0});
    if (x < 0.0) angle = Add(kPi, Negate(angle));
    if (std::signbit(y)) angle = Negate(angle);
    return FromParts(angle, dropped);
}
