#include "geometry/format_number.h"

#include "geometry/half_cent.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kSignificant = 17;

// Below this magnitude value*100 is off by less than 1.2e-5 in double, and the 17-digit value by
// less than 5e-7: away from a half-cent by more than the margin, both round alike.
constexpr double kFastLimit = 1e9;
constexpr double kHalfMargin = 1e-4;

// "00" to "99", for writing two digits at a time.
constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Whole hundredths n as "n/100.n%100", or "n/100" when the hundredths are zero. Wholes below
// 100 are by far the most common: no loop for them.
char* WriteHundredths(char* p, std::uint64_t hundredths) {
    std::uint64_t whole = hundredths / 100;
    const auto cents = static_cast<unsigned>(hundredths % 100);
    if (whole < 10) {
        *p++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        std::memcpy(p, &kPairs[2 * whole], 2);
        p += 2;
    } else {
        int digits = 1;
        for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++digits;
        char* q = p + digits;
        do {
            *--q = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        p += digits;
    }
    if (cents != 0) {
        p[0] = '.';
        std::memcpy(p + 1, &kPairs[2 * cents], 2);
        p += 3;
    }
    return p;
}

// The rule itself, from the value's 17 significant digits, for a finite magnitude whose sign is
// already written: every digit from the leading one (or the units) down to 10^-decimals, rounded
// at the next digit with halves away from zero; decimals that are all zero are dropped. Used for
// what the two-decimal shortcuts leave (large magnitudes, ties) and for other decimal counts.
char* WriteRounded(char* out, double magnitude, int decimals) {
    // "d.dddddddddddddddde+XX": the 17 significant digits, rounded to nearest.
    char sci[40];
    char* const sciEnd = std::to_chars(sci, sci + sizeof sci, magnitude,
                                       std::chars_format::scientific, kSignificant - 1).ptr;
    char digits[kSignificant];
    digits[0] = sci[0];
    for (int i = 1; i < kSignificant; ++i) digits[i] = sci[i + 1];
    int exponent = 0;  // digits[0] stands at 10^exponent
    const char* exponentText = sci + kSignificant + 2;  // past "e"
    if (*exponentText == '+') ++exponentText;           // from_chars takes no plus sign
    std::from_chars(exponentText, sciEnd, exponent);
    if (magnitude == 0.0) exponent = 0;

    // Digit at 10^power of the 17-digit value, zero outside it.
    auto digitAt = [&](int power) {
        const int index = exponent - power;
        return index >= 0 && index < kSignificant ? digits[index] - '0' : 0;
    };

    const int top = exponent > 0 ? exponent : 0;
    char* const start = out;
    char* p = out;
    for (int power = top; power >= -decimals; --power) *p++ = static_cast<char>('0' + digitAt(power));
    if (digitAt(-decimals - 1) >= 5) {
        char* q = p;
        while (q > start && q[-1] == '9') *--q = '0';
        if (q > start) {
            ++q[-1];
        } else {
            std::memmove(start + 1, start, static_cast<std::size_t>(p - start));
            *start = '1';
            ++p;
        }
    }
    if (decimals == 0) return p;
    char* const point = p - decimals;
    bool allZero = true;
    for (const char* q = point; q < p; ++q) allZero = allZero && *q == '0';
    if (allZero) return point;  // the point has not been written yet: drop the zeros only
    std::memmove(point + 1, point, static_cast<std::size_t>(decimals));
    *point = '.';
    return p + 1;
}

// nan, inf and the sign, shared by both forms; returns nullptr when p already holds the text.
char* WriteSpecial(char*& p, double value) {
    if (std::isnan(value)) {
        std::memcpy(p, "nan", 3);
        return p + 3;
    }
    if (std::signbit(value)) *p++ = '-';
    if (std::isinf(value)) {
        std::memcpy(p, "inf", 3);
        return p + 3;
    }
    return nullptr;
}

}  // namespace

char* WriteNumber(char* p, double value) {
    // Most values: round value*100 directly when no half-cent is near; near one, compare with
    // it exactly. Neither nan nor an infinity passes the first test.
    const double magnitude = std::fabs(value);
    if (magnitude < kFastLimit) {
        if (std::signbit(value)) *p++ = '-';
        const double scaled = magnitude * 100.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        const auto hundredths = static_cast<std::uint64_t>(whole);
        if (std::fabs(fraction - 0.5) > kHalfMargin) {
            return WriteHundredths(p, hundredths + (fraction > 0.5 ? 1 : 0));
        }
        bool up = false;
        if (ReachesHalfCent(magnitude, hundredths, up)) return WriteHundredths(p, hundredths + (up ? 1 : 0));
        return WriteRounded(p, magnitude, 2);
    }
    if (char* const end = WriteSpecial(p, value)) return end;
    return WriteRounded(p, magnitude, 2);
}

void AppendNumber(std::string& out, double value, int decimals) {
    char text[kMaxNumberText];
    if (decimals == 2) {
        out.append(text, static_cast<std::size_t>(WriteNumber(text, value) - text));
        return;
    }
    char* p = text;
    char* end = WriteSpecial(p, value);
    if (end == nullptr) end = WriteRounded(p, std::fabs(value), decimals);
    out.append(text, static_cast<std::size_t>(end - text));
}

std::string FormatNumber(double value, int decimals) {
    std::string text;
    AppendNumber(text, value, decimals);
    return text;
}
