// pi and its parts for the correctly rounded functions, as hexadecimal doubles (the tests check
// each against a 400-bit pi).
#pragma once

#include "geometry/double_double.h"

// pi and pi/2 to about 107 bits: hi is the double nearest, lo the next 53 bits.
inline constexpr DoubleDouble kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
inline constexpr DoubleDouble kPiOver2{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// Only for choosing the nearest multiple of pi/2; any rounding of it does.
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 as P1 + P2 + P3 with 33, 33 and 53 bits, each the nearest to what the ones before leave:
// k P1 and k P2 are exact for |k| < 2^20, and pi/2 - P1 - P2 - P3 is below 2^-122.
inline constexpr double kPiOver2Parts[3] = {0x1.921fb544p+0, 0x1.0b4611a6p-34, 0x1.3198a2e037073p-69};
