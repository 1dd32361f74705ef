#include "geometry/trig_approximation.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/double_double.h"
#include "geometry/trig_constants.h"

// Tables of sin, cos and atan at multiples of 1/256, built by the compiler in double-double: an
// argument is split into the nearest multiple and a remainder below 1/512, whose series needs few
// terms and whose higher terms are small enough for plain doubles.
namespace {

constexpr double kStep = 1.0 / 256;

// The nearest multiple of 1/256 to 0 <= v < 2^40, as its index and its value: adding 1.5 * 2^52
// to 256 v rounds it to an integer, which then stands in the low bits. No conversion between
// integer and floating point on the way, which would lengthen the chain of dependent steps.
struct Multiple {
    int index;
    double value;
};

Multiple NearestMultiple(double v) {
    constexpr double kShift = 0x1.8p52;
    const double shifted = v * 256.0 + kShift;
    return {static_cast<int>(std::bit_cast<std::uint64_t>(shifted) & 0xffffffu), (shifted - kShift) * kStep};
}

struct SinCos {
    DoubleDouble sin, cos;
};

// Up to a little past pi/4 (0.786), where reduced arguments end.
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

// sin(a + t) and cos(a + t) of a reduced argument 0 <= r <= pi/4 + 2^-20, a = i/256 the nearest
// multiple: sin a + cos a t + (sin a (cos t - 1) + cos a (sin t - t)), and cos alike. The first
// product is exact, the sum of the two leading terms too; what is left is below 2^-52 of them.
struct NearMultiple {
    const SinCos* at;  // sin a and cos a
    DoubleDouble t;
    double sinRest, cosRest;  // sin t - t and cos t - 1
};

NearMultiple Split(DoubleDouble r) {
    const Multiple a = NearestMultiple(r.hi);
    // t = (r.hi - a) + r.lo, left unsummed: r.hi - a is exact (both lie within a factor two of
    // each other, or a is zero), and the terms below take r.lo where it counts.
    const DoubleDouble t{r.hi - a.value, r.lo};
    const double t2 = t.hi * t.hi, t4 = t2 * t2;
    // |t| <= 2^-9: the terms left out are below 2^-80 of these. Powers side by side rather than
    // nested, for a shorter chain of dependent steps.
    return {&kSinCosTable[a.index], t, t.hi * t2 * ((-1.0 / 6 + t2 * (1.0 / 120)) + t4 * (-1.0 / 5040)),
            ((t2 * -0.5 + t4 * (1.0 / 24)) + t4 * t2 * (-1.0 / 720)) - t.hi * t.lo};
}

DoubleDouble SinNear(const NearMultiple& n) {
    const SinCos& at = *n.at;
    // sin a >= 2^-8 > cos a t, or sin a is zero: the sum of the two is exact as top.
    const DoubleDouble p = TwoProduct(at.cos.hi, n.t.hi);
    const DoubleDouble top = FastTwoSum(at.sin.hi, p.hi);
    return {top.hi, top.lo + (p.lo + (at.sin.lo + (at.cos.lo * n.t.hi + at.cos.hi * n.t.lo) +
                                      (at.sin.hi * n.cosRest + at.cos.hi * n.sinRest)))};
}

DoubleDouble CosNear(const NearMultiple& n) {
    const SinCos& at = *n.at;
    const DoubleDouble p = TwoProduct(at.sin.hi, n.t.hi);
    const DoubleDouble top = FastTwoSum(at.cos.hi, -p.hi);  // cos a > 0.7
    return {top.hi, top.lo + ((at.cos.lo - p.lo) - (at.sin.lo * n.t.hi + at.sin.hi * n.t.lo) +
                              (at.cos.hi * n.cosRest - at.sin.hi * n.sinRest))};
}

// x - k pi/2 in double-double with the k of the nearest multiple, and a bound on its error.
struct Reduced {
    DoubleDouble r;
    int quadrant;  // k mod 4
    double error;
};

bool Reduce(double x, Reduced& out) {
    const double magnitude = std::fabs(x);
    if (magnitude <= 0.786) {
        out = {{x, 0.0}, 0, 0.0};
        return true;
    }
    // The calculator's half angles reach pi/2: k = +-1 without the products by k.
    if (magnitude < 2.35) {
        const double sign = x > 0.0 ? 1.0 : -1.0;
        const DoubleDouble r2 = TwoSum(x - sign * kPiOver2Parts[0], -sign * kPiOver2Parts[1]);
        out = {{r2.hi, r2.lo - sign * kPiOver2Parts[2]}, x > 0.0 ? 1 : 3, 0x1p-103};
        return true;
    }
    // Beyond 2^20 k pi/2 no longer splits into the exact products below.
    if (!(magnitude < 0x1p20)) return false;
    // The nearest integer by adding and taking away 1.5 * 2^52 (exact for |k| < 2^51).
    constexpr double kRoundingShift = 0x1.8p52;
    const double k = (x * kTwoOverPi + kRoundingShift) - kRoundingShift;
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
    return {value.hi, value.lo, std::fabs(value.hi) * kEvaluationError + extraError, true};
}

// sin(r + k pi/2) by quadrant: sin r, cos r, -sin r, -cos r; cos x is sin(x + pi/2). n is split
// from |r|.
TrigApproximation InQuadrant(const Reduced& reduced, const NearMultiple& n, int quadrant) {
    const bool negative = reduced.r.hi < 0.0;
    const bool useCos = quadrant % 2 == 1;
    DoubleDouble value = useCos ? CosNear(n) : SinNear(n);
    if ((quadrant >= 2) != (negative && !useCos)) value = Negate(value);
    // sin and cos have slopes of at most 1: the reduction's error passes through unchanged.
    return FromParts(value, reduced.error);
}

NearMultiple SplitMagnitude(const Reduced& reduced) {
    return Split(reduced.r.hi < 0.0 ? Negate(reduced.r) : reduced.r);
}

TrigApproximation SinOrCos(double x, bool cosine) {
    Reduced reduced;
    if (!Reduce(x, reduced)) return {};
    return InQuadrant(reduced, SplitMagnitude(reduced), (reduced.quadrant + (cosine ? 1 : 0)) & 3);
}

// atan(n / d) for 0 <= n <= d, d > 0: atan c from the table at the multiple c nearest the
// quotient, plus atan of t = (n - c d) / (d + c n), |t| <= 2^-9, in one division. n - c d is
// exact up to c d's low part: n and c d lie within a factor two of each other, or c is zero.
DoubleDouble AtanOfRatio(double n, double d) {
    const Multiple c = NearestMultiple(n / d);
    const DoubleDouble cd = TwoProduct(c.value, d), cn = TwoProduct(c.value, n);
    const DoubleDouble denominator = TwoSum(d, cn.hi);
    const DoubleDouble t = Divide({n - cd.hi, -cd.lo}, {denominator.hi, denominator.lo + cn.lo});
    const double t2 = t.hi * t.hi;
    const double rest = t.hi * t2 * ((-1.0 / 3 + t2 * (1.0 / 5)) + t2 * t2 * (-1.0 / 7 + t2 * (1.0 / 9)));
    return AddToLarger(kAtanTable[c.index], {t.hi, t.lo + rest});
}

// The angle of (x, y) for x, y >= 0, not both zero, in [0, pi/2]: atan of the smaller over the
// larger, so that the series always sees an argument up to 1.
DoubleDouble AngleInQuadrant(double y, double x) {
    if (y <= x) return AtanOfRatio(y, x);
    return AddToLarger(kPiOver2, Negate(AtanOfRatio(x, y)));
}

// asin near c = j/256, j = 0..129: asin(c + h) = asin c + sum of b_k h^(k+1) / (k+1), where
// sum b_k h^k is the series of asin' = (1 - x^2)^(-1/2) at c. That derivative y satisfies
// (1 - x^2) y' = x y, which gives b_(k+1) = ((2k + 1) c b_k + k b_(k-1)) / ((1 - c^2)(k + 1)).
// asin c itself is summed from one entry to the next by the same series over a whole step.
constexpr int kAsinEntries = 130;
constexpr int kAsinDegree = 10;  // |h| <= 1/512 and c <= 1/2: the next term is below 2^-80

struct AsinEntry {
    DoubleDouble value;                   // asin c
    DoubleDouble slope;                   // b_0
    double derivative2;                   // b_1: the slope at c + h is b_0 + b_1 h
    std::array<double, kAsinDegree - 1> terms;  // b_k / (k + 1) for k = 1..9, of h^2..h^10
};

// 1 / sqrt(d) for d in [0.7, 1], by Newton's steps in doubles and then in double-double.
constexpr DoubleDouble InverseSquareRoot(double d) {
    double y = 1.0;
    for (int i = 0; i < 8; ++i) y = y * (1.5 - 0.5 * d * y * y);
    DoubleDouble r{y, 0.0};
    for (int i = 0; i < 2; ++i) {
        const DoubleDouble residual = Add(Negate(Multiply(Multiply(r, r), d)), 1.0);  // 1 - d r^2
        r = Add(r, Multiply(Multiply(r, residual), 0.5));
    }
    return r;
}

constexpr std::array<AsinEntry, kAsinEntries> kAsinTable = [] {
    std::array<AsinEntry, kAsinEntries> table{};
    DoubleDouble value{};
    for (int j = 0; j < kAsinEntries; ++j) {
        const double c = j * kStep;
        const double d = 1.0 - c * c;  // exact: c^2 has at most 16 bits
        constexpr int kTerms = 24;
        std::array<DoubleDouble, kTerms> b{};
        b[0] = InverseSquareRoot(d);
        for (int k = 0; k + 1 < kTerms; ++k) {
            DoubleDouble next = Multiply(b[k], (2.0 * k + 1.0) * c);
            if (k > 0) next = Add(next, Multiply(b[k - 1], static_cast<double>(k)));
            b[k + 1] = Divide(next, {d * (k + 1.0), 0.0});
        }
        AsinEntry& e = table[j];
        e.value = value;
        e.slope = b[0];
        e.derivative2 = b[1].hi;
        for (int k = 1; k < kAsinDegree; ++k) e.terms[k - 1] = Divide(b[k], {k + 1.0, 0.0}).hi;
        // asin(c + step) - asin c, the powers of the step exact.
        DoubleDouble rise{};
        double power = 1.0;
        for (int k = 0; k < kTerms; ++k) {
            power *= kStep;
            rise = Add(rise, Divide(Multiply(b[k], power), {k + 1.0, 0.0}));
        }
        value = Add(value, rise);
    }
    return table;
}();

// asin(a + low) for 0 <= a <= 1/2 + 2^-9 and |low| <= 2^-53 a.
DoubleDouble Asin(double a, double low) {
    const Multiple c = NearestMultiple(a);
    const AsinEntry& e = kAsinTable[c.index];
    const double h = a - c.value;  // exact, as in the other tables
    const auto& t = e.terms;
    // h^2 (t0 + t1 h + ... + t8 h^8) by Estrin's scheme: pairs, then pairs of pairs, so that few
    // steps wait on each other.
    const double h2 = h * h, h4 = h2 * h2;
    const double first = (t[0] + t[1] * h) + h2 * (t[2] + t[3] * h);
    const double second = (t[4] + t[5] * h) + h2 * (t[6] + t[7] * h);
    const double rest = h2 * ((first + h4 * second) + h4 * h4 * t[8]);
    const DoubleDouble linear = TwoProduct(e.slope.hi, h);
    const DoubleDouble top = FastTwoSum(e.value.hi, linear.hi);
    const double slopeAtA = e.slope.hi + e.derivative2 * h;
    return {top.hi, top.lo + (linear.lo + (e.value.lo + (e.slope.lo * h + (slopeAtA * low + rest))))};
}

}  // namespace

TrigApproximation ApproximateSin(double x) { return SinOrCos(x, false); }

TrigApproximation ApproximateCos(double x) { return SinOrCos(x, true); }

void ApproximateSinCos(double x, TrigApproximation& sin, TrigApproximation& cos) {
    Reduced reduced;
    if (!Reduce(x, reduced)) {
        sin = cos = {};
        return;
    }
    const NearMultiple n = SplitMagnitude(reduced);
    sin = InQuadrant(reduced, n, reduced.quadrant);
    cos = InQuadrant(reduced, n, (reduced.quadrant + 1) & 3);
}

// acos x from asin: pi/2 - asin x for |x| <= 1/2, and 2 asin sqrt((1 - |x|) / 2) beyond, whose
// argument is again at most 1/2 and is computed without loss ((1 - |x|) / 2 is exact).
TrigApproximation ApproximateAcos(double x) {
    const double magnitude = std::fabs(x);
    if (magnitude <= 0.5) {
        const DoubleDouble a = Asin(magnitude, 0.0);
        return FromParts(AddToLarger(kPiOver2, x < 0.0 ? a : Negate(a)), 0.0);
    }
    const double half = (1.0 - magnitude) * 0.5;
    const double root = std::sqrt(half);
    const DoubleDouble square = TwoProduct(root, root);
    const double rootLow = ((half - square.hi) - square.lo) / (root + root);
    const DoubleDouble a = Asin(root, rootLow);
    const DoubleDouble twice{a.hi * 2.0, a.lo * 2.0};
    return FromParts(x < 0.0 ? AddToLarger(kPi, Negate(twice)) : twice, 0.0);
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
    DoubleDouble angle = AngleInQuadrant(ay, ax);
    if (x < 0.0) angle = AddToLarger(kPi, Negate(angle));
    if (std::signbit(y)) angle = Negate(angle);
    return FromParts(angle, dropped);
}
