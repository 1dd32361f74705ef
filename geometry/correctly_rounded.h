// sin, cos, acos and atan2 correctly rounded: the double nearest the exact value, the same on
// every platform and compiler, where the C library's last bit varies. Same special values as
// the C functions (NaN, infinities, signed zeros).
#pragma once

namespace cr {

double sin(double x);
double cos(double x);
// Both of one argument, as sin and cos give them, for the price of a little more than one.
struct SinAndCos {
    double sin, cos;
};
SinAndCos sincos(double x);
// NaN outside [-1, 1], as std::acos.
double acos(double x);
double atan2(double y, double x);

}  // namespace cr
