#include "geometry/format_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kSignificant = 17;

// Below this magnitude value*100 is off by less than 1.2e-5 in double, and the 17-digit value by
// less than 5e-7: away from a half-cent by more than the margin, both round alike.
constexpr double kFastLimit = 1e9;
constexpr double kHalfMargin = 1e-4;

// Whole hundredths n as "n/100.n%100", or "n/100" when the hundredths are zero.
void AppendHundredths(std::string& out, std::uint64_t hundredths) {
    char text[24];
    char* const end = text + sizeof text;
    char* p = end;
    const unsigned cents = static_cast<unsigned>(hundredths % 100);
    if (cents != 0) {
        *--p = static_cast<char>('0' + cents % 10);
        *--p = static_cast<char>('0' + cents / 10);
        *--p = '.';
    }
    std::uint64_t whole = hundredths / 100;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out.append(p, static_cast<std::size_t>(end - p));
}

// The rule itself, from the value's 17 significant digits, for a finite value whose sign is
// already written: every digit from the leading one (or the units) down to 10^-decimals, rounded
// at the next digit with halves away from zero; decimals that are all zero are dropped.
void AppendRounded(std::string& out, double value, int decimals) {
    // "d.dddddddddddddddde+XX": the 17 significant digits, rounded to nearest.
    char sci[40];
    char* const sciEnd = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                       std::chars_format::scientific, kSignificant - 1).ptr;
    char digits[kSignificant];
    digits[0] = sci[0];
    for (int i = 1; i < kSignificant; ++i) digits[i] = sci[i + 1];
    int exponent = 0;  // digits[0] stands at 10^exponent
    const char* exponentText = sci + kSignificant + 2;  // past "e"
    if (*exponentText == '+') ++exponentText;           // from_chars takes no plus sign
    std::from_chars(exponentText, sciEnd, exponent);
    if (value == 0.0) exponent = 0;

    // Digit at 10^power of the 17-digit value, zero outside it.
    auto digitAt = [&](int power) {
        const int index = exponent - power;
        return index >= 0 && index < kSignificant ? digits[index] - '0' : 0;
    };

    const int top = exponent > 0 ? exponent : 0;
    const std::size_t start = out.size();
    for (int power = top; power >= -decimals; --power) out += static_cast<char>('0' + digitAt(power));
    if (digitAt(-decimals - 1) >= 5) {
        std::size_t i = out.size();
        while (i > start && out[i - 1] == '9') out[--i] = '0';
        if (i > start) {
            ++out[i - 1];
        } else {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '1');
        }
    }
    if (decimals == 0) return;
    const std::size_t point = out.size() - static_cast<std::size_t>(decimals);
    if (out.find_first_not_of('0', point) == std::string::npos) {
        out.resize(point);  // the point has not been written yet: drop the zeros only
    } else {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(point), '.');
    }
}

// nan, inf and the sign, shared by both forms; true when value still needs its digits.
bool AppendSpecial(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return false;
    }
    if (std::signbit(value)) out += '-';
    if (std::isinf(value)) {
        out += "inf";
        return false;
    }
    return true;
}

}  // namespace

void AppendNumber(std::string& out, double value) {
    if (!AppendSpecial(out, value)) return;

    // Most values: round value*100 directly when no half-cent is near.
    const double magnitude = std::fabs(value);
    if (magnitude < kFastLimit) {
        const double scaled = magnitude * 100.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > kHalfMargin) {
            AppendHundredths(out, static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0));
            return;
        }
    }

    AppendRounded(out, value, 2);
}

void AppendNumber(std::string& out, double value, int decimals) {
    if (decimals == 2) {
        AppendNumber(out, value);
        return;
    }
    if (AppendSpecial(out, value)) AppendRounded(out, value, decimals);
}

std::string FormatNumber(double value) {
    std::string text;
    AppendNumber(text, value);
    return text;
}

std::string FormatNumber(double value, int decimals) {
    std::string text;
    AppendNumber(text, value, decimals);
    return text;
}
