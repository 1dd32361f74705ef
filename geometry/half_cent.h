// Whether a value's 17 significant digits reach a half-cent, decided exactly in integers: the
// tie-breaker of two-decimal formatting. Two forms with the same answers: one on the compiler's
// 128-bit integers where it has them, one on pairs of 64-bit words for the compilers without
// (the 32-bit ones). FormatNumber takes the first where it exists.
#pragma once

#include <cstdint>

// For a magnitude in [0.004, 1e9) within 1e-4 hundredths of the half-cent (whole + 0.5) / 100:
// true with up set when the 17 significant digits of magnitude decide the rounding (up means
// they reach the half-cent), false when they equal it exactly (a tie the digit string decides).
bool ReachesHalfCentPortable(double magnitude, std::uint64_t whole, bool& up);
#if defined(__SIZEOF_INT128__)
bool ReachesHalfCentWide(double magnitude, std::uint64_t whole, bool& up);
#endif

inline bool ReachesHalfCent(double magnitude, std::uint64_t whole, bool& up) {
#if defined(__SIZEOF_INT128__)
    return ReachesHalfCentWide(magnitude, whole, up);
#else
    return ReachesHalfCentPortable(magnitude, whole, up);
#endif
}
