// Decimal text to double by the classic atof rules of the "C" locale, whatever the process locale:
// leading white space, optional sign, digits with an optional point and fraction, optional
// exponent introduced by e, E, d or D. The longest such prefix is the value; no prefix gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Fed a piece of text at a time, so a token of any length converts in constant memory.
// Keeps enough significant digits (plus a sticky digit) for a correctly rounded result.
// How a token reads as a number: all of it, a number with other text after it (read as that
// number), or no number at all (read as 0). The reading never changes the value; it is there for
// callers that tell the user what was guessed.
enum class TokenReading { kNumber, kTrailing, kNotNumber };

class CClassicDecimal {
public:
    // Takes the next characters of the token; returns false once the number has ended, and then
    // ignores the rest.
    bool Push(std::string_view text);
    double Value() const;
    // How the characters pushed so far read (a "1e" without exponent digits reads as 1).
    TokenReading Reading() const;
    // Starts a new number; cheaper than assigning a fresh scanner.
    void Reset();

private:
    enum class State { kSpace, kSign, kInteger, kFraction, kExponentMark, kExponentSign, kExponentDigits, kEnd };
    static constexpr int kMaxDigits = 800;
    static constexpr int kLeadingDigits = 19;  // fit in 64 bits
    static constexpr std::int64_t kExponentCap = 1'000'000'000'000LL;

    const char* TakeDigits(const char* p, const char* end, bool fraction);
    bool End();
    bool Pause(State state);  // the piece ran out inside the number

    State state_ = State::kSpace;
    bool negative_ = false;
    bool mantissaDigit_ = false;   // at least one mantissa digit seen
    bool exponentDigit_ = false;
    bool exponentNegative_ = false;
    bool sticky_ = false;          // a non-zero digit beyond kMaxDigits was dropped
    int count_ = 0;                // significant digits kept
    std::int64_t pointShift_ = 0;  // value = 0.digits * 10^(pointShift_ + exponent)
    std::int64_t exponent_ = 0;
    std::uint64_t leading_ = 0;    // the first kLeadingDigits significant digits as an integer
    // The digits after those, for long mantissas, which go to the exact conversion.
    char digits_[kMaxDigits];
};

double ClassicDecimal(std::string_view token);
// The same value, and how the token read.
double ClassicDecimal(std::string_view token, TokenReading& reading);

// The usual token at p: an optional sign, then at most 15 digits with an optional point among
// them, converted with one correctly rounded division. Returns where the form ends, or nullptr
// when the text at p does not start with it (the general conversion then decides). The caller
// checks that the form ends where the token does, and that the text goes on to a character that
// is neither a digit nor a point (a line end, say) before its memory does.
inline const char* QuickDecimalAt(const char* p, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    std::uint64_t mantissa = 0;
    const char* const start = p;
    while (static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t digits = p - start;
    std::ptrdiff_t fraction = 0;
    if (*p == '.') {
        const char* const point = ++p;
        while (static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = p - point;
        digits += fraction;
    }
    if (digits == 0 || digits > 15) return nullptr;
    // Both operands are exact doubles below 2^53: the division rounds the true value correctly.
    const double magnitude = static_cast<double>(mantissa) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return p;
}
