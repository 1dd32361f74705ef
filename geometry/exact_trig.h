// The exact half of the correctly rounded functions: sin, cos, acos and atan2 in fixed-point
// numbers of a few hundred bits, widened until the nearest double is certain. Slow (tens of
// microseconds); taken where the double-double approximation cannot tell.
#pragma once

// Finite x with |x| >= 2^-27.
double ExactSin(double x);
double ExactCos(double x);
// -1 < x < 1.
double ExactAcos(double x);
// Finite, both nonzero.
double ExactAtan2(double y, double x);
