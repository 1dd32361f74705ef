// Double-double numbers: an unevaluated sum hi + lo of two doubles, about 106 bits, for the
// correctly rounded functions. The exact steps (TwoSum, TwoProduct) need IEEE doubles rounding
// to nearest and no fused multiply-add, which the build guarantees (-ffp-contract=off, SSE2).
// Everything here is constexpr, so that tables can be built by the compiler.
#pragma once

struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

// a + b exactly as hi + lo, for any a and b.
constexpr DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is zero).
constexpr DoubleDouble FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly as hi + lo (Veltkamp's split into 26-bit halves and Dekker's product), for
// products that neither overflow nor underflow.
constexpr DoubleDouble TwoProduct(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ta = kSplit * a, tb = kSplit * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    const DoubleDouble u = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(u.hi, u.lo + t.lo);
}

constexpr DoubleDouble Add(DoubleDouble a, double b) {
    const DoubleDouble s = TwoSum(a.hi, b);
    return FastTwoSum(s.hi, s.lo + a.lo);
}

constexpr DoubleDouble Negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

// a + b for |a.hi| >= |b.hi|, the cheap way: the high parts summed exactly, the rest plainly. The
// result is not normalized (lo may exceed half a unit of hi), which the rounding test allows.
constexpr DoubleDouble AddToLarger(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = FastTwoSum(a.hi, b.hi);
    return {s.hi, s.lo + (a.lo + b.lo)};
}

constexpr DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = TwoProduct(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble Multiply(DoubleDouble a, double b) {
    const DoubleDouble p = TwoProduct(a.hi, b);
    return FastTwoSum(p.hi, p.lo + a.lo * b);
}

// a / b: the quotient of the high parts, corrected by the exact remainder.
constexpr DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
    const double q = a.hi / b.hi;
    const DoubleDouble p = Multiply(b, q);
    const double remainder = ((a.hi - p.hi) - p.lo) + a.lo;
    return FastTwoSum(q, remainder / b.hi);
}

// The square root of a (a.hi > 0) from a first root s of a.hi: s + (a - s^2) / (2 s).
constexpr DoubleDouble SquareRoot(DoubleDouble a, double s) {
    const DoubleDouble square = TwoProduct(s, s);
    const double remainder = ((a.hi - square.hi) - square.lo) + a.lo;
    return FastTwoSum(s, remainder / (s + s));
}
