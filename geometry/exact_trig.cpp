#include "geometry/exact_trig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "geometry/wide_integer.h"

// Every number here is a WideInteger n standing for n / 2^bits, at the number of fraction bits
// passed along; each step rounds toward zero, and a bound on the units lost goes with the result.
namespace {

using Wide = WideInteger;

Wide One(int bits) { return Wide::PowerOfTwo(bits); }

Wide Product(const Wide& a, const Wide& b, int bits) { return (a * b).ShiftedRight(bits); }

// |x| = mantissa 2^exponent with an integer mantissa below 2^53.
struct Binary {
    std::uint64_t mantissa;
    int exponent;
};

Binary Decompose(double x) {
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e);
    return {static_cast<std::uint64_t>(std::ldexp(f, 53)), e - 53};
}

// mantissa 2^exponent at the given fraction bits, rounded toward zero.
Wide Fixed(const Binary& b, int bits) {
    const int shift = b.exponent + bits;
    const Wide m(b.mantissa);
    return shift >= 0 ? m.ShiftedLeft(shift) : m.ShiftedRight(-shift);
}

// atan(1/m) by its series; alternating terms, so sums of each sign apart.
Wide AtanOfInverse(std::uint32_t m, int bits) {
    Wide power = One(bits).DividedBy(m), plus, minus;
    for (std::uint32_t k = 0; !power.IsZero(); ++k) {
        const Wide term = power.DividedBy(2 * k + 1);
        (k % 2 == 0 ? plus : minus) = (k % 2 == 0 ? plus : minus) + term;
        power = power.DividedBy(m * m);
    }
    return plus - minus;
}

// pi = 16 atan(1/5) - 4 atan(1/239), with 16 guard bits; kept per precision for the thread.
Wide Pi(int bits) {
    thread_local std::map<int, Wide> known;
    const auto found = known.find(bits);
    if (found != known.end()) return found->second;
    constexpr int kGuard = 16;
    const Wide pi = (AtanOfInverse(5, bits + kGuard).Times(16) - AtanOfInverse(239, bits + kGuard).Times(4))
                        .ShiftedRight(kGuard);
    if (known.size() > 64) known.clear();
    known.emplace(bits, pi);
    return pi;
}

// sin r or cos r for 0 <= r <= 0.8 by their series.
Wide SinOrCosSeries(const Wide& r, int bits, bool cosine) {
    const Wide r2 = Product(r, r, bits);
    Wide term = cosine ? One(bits) : r;
    Wide plus = term, minus;
    for (std::uint32_t n = 1; ; ++n) {
        const std::uint32_t divisor = cosine ? (2 * n - 1) * (2 * n) : (2 * n) * (2 * n + 1);
        term = Product(term, r2, bits).DividedBy(divisor);
        if (term.IsZero()) break;
        (n % 2 == 1 ? minus : plus) = (n % 2 == 1 ? minus : plus) + term;
    }
    return plus - minus;
}

// atan q for 0 <= q <= 1: halved by atan q = 2 atan(q / (1 + sqrt(1 + q^2))) until q <= 1/16,
// then its series.
Wide AtanSeries(Wide q, int bits) {
    int halvings = 0;
    const Wide one = One(bits);
    while (one.ShiftedRight(4) < q) {
        const Wide root = (One(2 * bits) + q * q).SquareRoot();
        q = q.ShiftedLeft(bits) / (one + root);
        ++halvings;
    }
    const Wide q2 = Product(q, q, bits);
    Wide power = q, plus = q, minus;
    for (std::uint32_t n = 1; ; ++n) {
        power = Product(power, q2, bits);
        const Wide term = power.DividedBy(2 * n + 1);
        if (term.IsZero()) break;
        (n % 2 == 1 ? minus : plus) = (n % 2 == 1 ? minus : plus) + term;
    }
    return (plus - minus).ShiftedLeft(halvings);
}

// The angle of (x, y), x, y >= 0 at the same scale, not both zero: in [0, pi/2].
Wide AngleInQuadrant(const Wide& y, const Wide& x, int bits) {
    if (y <= x) return AtanSeries(y.ShiftedLeft(bits) / x, bits);
    return Pi(bits - 1) - AtanSeries(x.ShiftedLeft(bits) / y, bits);
}

// The units at the last fraction bit that the steps above can lose, with much room.
constexpr int kErrorBits = 20;

// The double nearest value / 2^bits (value >= 0), halves to even, subnormals included.
double Nearest(const Wide& value, int bits) {
    const int length = value.BitLength();
    if (length == 0) return 0.0;
    const int lowest = std::max(length - 53, bits - 1074);  // the last bit the double keeps
    if (lowest <= 0) return std::ldexp(static_cast<double>(value.Low64()), -bits);
    std::uint64_t kept = value.ShiftedRight(lowest).Low64();
    if (value.Bit(lowest - 1) && (value.AnyBitBelow(lowest - 1) || (kept & 1) != 0)) ++kept;
    return std::ldexp(static_cast<double>(kept), lowest - bits);
}

// The double nearest every value within the error bound of value, if there is one.
bool Decided(const Wide& value, int bits, double& out) {
    const Wide error = One(kErrorBits);
    const double low = error < value ? Nearest(value - error, bits) : 0.0;
    const double high = Nearest(value + error, bits);
    if (low != high) return false;
    out = low;
    return true;
}

// Tries 128 bits of result, then more; a value that stays undecided would be a double's
// midpoint, which none of these functions meets at the arguments they are given.
// extraBits widen every attempt, for results far below 1.
template <class Evaluate>
double Correctly(Evaluate evaluate, int extraBits = 0) {
    double out = 0.0;
    for (int precision = 128; precision <= 2048; precision *= 2) {
        const int bits = precision + 64 + extraBits;
        bool negative = false;
        const Wide value = evaluate(bits, negative);
        if (Decided(value, bits, out) || precision == 2048) {
            if (precision == 2048) out = Nearest(value, bits);
            return negative ? -out : out;
        }
    }
    return out;
}

// sin or cos of |x| = r + k pi/2 with |r| <= pi/4: x and pi/2 at enough bits that k pi/2 keeps
// the result's bits, then the series of |r| in the quadrant k mod 4.
double SinOrCos(double x, bool cosine) {
    const Binary b = Decompose(x);
    return Correctly([&](int bits, bool& negative) {
        const int wide = bits + std::max(0, b.exponent + 53) + 8;
        const Wide angle = Fixed(b, wide);
        const Wide halfPi = Pi(wide - 1);
        const Wide quarterPi = halfPi.ShiftedRight(1);
        const Wide k = (angle + quarterPi) / halfPi;
        const Wide past = angle + quarterPi - k * halfPi;  // r + pi/4, in [0, pi/2)
        const bool rNegative = past < quarterPi;
        const Wide r = (rNegative ? quarterPi - past : past - quarterPi).ShiftedRight(wide - bits);
        const int quadrant = static_cast<int>((k.Low64() + (cosine ? 1 : 0)) & 3);
        // sin(r + k pi/2): sin r, cos r, -sin r, -cos r; cos x is sin(x + pi/2).
        const bool useCos = quadrant % 2 == 1;
        negative = quadrant >= 2;
        if (!useCos && rNegative) negative = !negative;
        if (!cosine && std::signbit(x)) negative = !negative;
        return SinOrCosSeries(r, bits, useCos);
    });
}

// atan q for q = smaller / larger below 2^-999, where the result may be subnormal and q can be
// a midpoint between two of them. atan q lies below q by less than q^3, far below any bit that
// counts: the result is q rounded as a value a hair smaller, so an exact q or an exact midpoint
// rounds toward zero. q at 2^-1140 with its remainder tells which.
double TinyAtan(const Binary& smaller, const Binary& larger) {
    constexpr int kBits = 1140;
    const int shift = kBits + smaller.exponent - larger.exponent;
    if (shift < 0) return 0.0;
    const Wide numerator = Wide(smaller.mantissa).ShiftedLeft(shift);
    const Wide quotient = numerator / Wide(larger.mantissa);
    const bool exact = Compare(quotient * Wide(larger.mantissa), numerator) == 0;
    // One more bit: quotient + 1/2 when q lies strictly above quotient, quotient - 1/2 when q is
    // exactly quotient; either way the value sits strictly between two bit patterns.
    const Wide twice = quotient.ShiftedLeft(1);
    if (exact) return quotient.IsZero() ? 0.0 : Nearest(twice - Wide(1), kBits + 1);
    return Nearest(twice + Wide(1), kBits + 1);
}

}  // namespace

double ExactSin(double x) { return SinOrCos(x, false); }

double ExactCos(double x) { return SinOrCos(x, true); }

// acos x as the angle of (|x|, sqrt(1 - x^2)), 1 - x^2 exact at twice the bits.
double ExactAcos(double x) {
    const Binary b = Decompose(x);
    return Correctly([&](int bits, bool& negative) {
        negative = false;
        const Wide magnitude = Fixed(b, bits);
        const Wide m(b.mantissa);
        const int squareShift = 2 * bits + 2 * b.exponent;
        const Wide square = squareShift >= 0 ? (m * m).ShiftedLeft(squareShift) : (m * m).ShiftedRight(-squareShift) + Wide(1);
        const Wide sine = (One(2 * bits) - square).SquareRoot();
        const Wide angle = AngleInQuadrant(sine, magnitude, bits);
        return std::signbit(x) ? Pi(bits) - angle : angle;
    });
}

// atan2 from the ratio of the smaller side to the larger. An angle near zero is as small as that
// ratio: the bits are widened by its exponent so that the result keeps its relative precision.
double ExactAtan2(double y, double x) {
    const Binary by = Decompose(y), bx = Decompose(x);
    const bool steep = std::fabs(y) > std::fabs(x);
    const Binary& smaller = steep ? bx : by;
    const Binary& larger = steep ? by : bx;
    const int gap = larger.exponent - smaller.exponent;
    if (!steep && x > 0.0 && gap >= 1000) return std::signbit(y) ? -TinyAtan(smaller, larger) : TinyAtan(smaller, larger);
    const int tinyBits = (!steep && x > 0.0) ? std::clamp(gap, 0, 1200) : 0;
    return Correctly([&](int bits, bool& negative) {
        const int shift = bits - gap;
        const Wide ratio = shift >= 0 ? Wide(smaller.mantissa).ShiftedLeft(shift) / Wide(larger.mantissa) : Wide();
        Wide angle = AtanSeries(ratio, bits);
        if (steep) angle = Pi(bits - 1) - angle;
        if (x < 0.0) angle = Pi(bits) - angle;
        negative = std::signbit(y);
        return angle;
    }, tinyBits);
}
