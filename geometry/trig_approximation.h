// The fast half of the correctly rounded functions: sin, cos, acos and atan2 evaluated in
// double-double with a bound on the error, for the rounding test that decides whether the
// nearest double is known. Each answer holds hi + lo and that bound; found = false where the fast
// path does not go (huge arguments for sin and cos, tiny angles from atan2).
#pragma once

struct TrigApproximation {
    double hi = 0.0;
    double lo = 0.0;
    double error = 0.0;  // |hi + lo - exact value| <= error
    bool found = false;
};

// Finite x with |x| >= 2^-27.
TrigApproximation ApproximateSin(double x);
TrigApproximation ApproximateCos(double x);
// Both at once, the argument reduced once.
void ApproximateSinCos(double x, TrigApproximation& sin, TrigApproximation& cos);
// -1 < x < 1.
TrigApproximation ApproximateAcos(double x);
// Finite, both nonzero.
TrigApproximation ApproximateAtan2(double y, double x);

// The double nearest the approximated value when every value within its error rounds to the same
// double; false when the approximation cannot tell.
inline bool RoundsTo(const TrigApproximation& a, double& out) {
    if (!a.found) return false;
    const double low = a.hi + (a.lo - a.error);
    const double high = a.hi + (a.lo + a.error);
    if (low != high) return false;
    out = low;
    return true;
}
