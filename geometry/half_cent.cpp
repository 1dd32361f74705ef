#include "geometry/half_cent.h"

#include <bit>

namespace {

// magnitude = mantissa * 2^-shift exactly; in [0.004, 1e9), so 0 < shift < 64.
struct Binary {
    std::uint64_t mantissa;
    int shift;
};

Binary Decompose(double magnitude) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    return {(bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52), 1075 - static_cast<int>(bits >> 52)};
}

// The 17th digit stands at 10^(decade - 16); scaled by 10^places (places = 17 - decade) the
// half-cent minus half a unit of that digit is the integer 5 * (2 * whole + 1) * 10^(places - 3)
// - 5. Returns 10^(places - 3), at most 10^17.
std::uint64_t Scale(double magnitude) {
    constexpr double kDecades[] = {1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    int decade = -3;
    for (const double power : kDecades) decade += power <= magnitude;
    std::uint64_t scale = 1;
    for (int i = 0; i < 17 - decade - 3; ++i) scale *= 10;
    return scale;
}

// Below 1e9 the threshold stays under 1.5e18: it fits one word.
std::uint64_t Threshold(std::uint64_t whole, std::uint64_t scale) { return 5 * (2 * whole + 1) * scale - 5; }

// A 128-bit unsigned number as two words.
struct Pair {
    std::uint64_t high, low;
};

Pair Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
}

Pair ShiftLeft(std::uint64_t a, int shift) {
    if (shift == 0) return {0, a};
    return {a >> (64 - shift), a << shift};
}

}  // namespace

// value = mantissa * 10^places and limit = threshold * 2^shift: the digits reach the half-cent
// when value > limit. mantissa * 1000 stays below 2^63, so the scale's factor 1000 goes there.
bool ReachesHalfCentPortable(double magnitude, std::uint64_t whole, bool& up) {
    const Binary b = Decompose(magnitude);
    const std::uint64_t scale = Scale(magnitude);
    const Pair value = Multiply(b.mantissa * 1000, scale);
    const Pair limit = ShiftLeft(Threshold(whole, scale), b.shift);
    if (value.high == limit.high && value.low == limit.low) return false;
    up = value.high != limit.high ? value.high > limit.high : value.low > limit.low;
    return true;
}

#if defined(__SIZEOF_INT128__)
bool ReachesHalfCentWide(double magnitude, std::uint64_t whole, bool& up) {
    const Binary b = Decompose(magnitude);
    const std::uint64_t scale = Scale(magnitude);
    const unsigned __int128 value = static_cast<unsigned __int128>(b.mantissa * 1000) * scale;
    const unsigned __int128 limit = static_cast<unsigned __int128>(Threshold(whole, scale)) << b.shift;
    if (value == limit) return false;
    up = value > limit;
    return true;
}
#endif
