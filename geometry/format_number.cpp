#include "geometry/format_number.h"

#include <charconv>
#include <cmath>

namespace {

constexpr int kSignificant = 17;

}  // namespace

void AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::signbit(value)) out += '-';
    if (std::isinf(value)) {
        out += "inf";
        return;
    }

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

    // Write every digit from the leading one (or the units) down to hundredths, then round at
    // the thousandths digit, halves away from zero.
    const int top = exponent > 0 ? exponent : 0;
    const std::size_t start = out.size();
    for (int power = top; power >= -2; --power) out += static_cast<char>('0' + digitAt(power));
    if (digitAt(-3) >= 5) {
        std::size_t i = out.size();
        while (i > start && out[i - 1] == '9') out[--i] = '0';
        if (i > start) {
            ++out[i - 1];
        } else {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '1');
        }
    }
    if (out.compare(out.size() - 2, 2, "00") == 0) {
        out.resize(out.size() - 2);  // the point has not been written yet: drop the two zeros only
    } else {
        out.insert(out.end() - 2, '.');
    }
}

std::string FormatNumber(double value) {
    std::string text;
    AppendNumber(text, value);
    return text;
}
