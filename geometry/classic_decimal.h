// Decimal text to double by the classic atof rules of the "C" locale, whatever the process locale:
// leading white space, optional sign, digits with an optional point and fraction, optional
// exponent introduced by e, E, d or D. The longest such prefix is the value; no prefix gives 0.
#pragma once

#include <cstdint>
#include <string_view>

// Fed a piece of text at a time, so a token of any length converts in constant memory.
// Keeps enough significant digits (plus a sticky digit) for a correctly rounded result.
class CClassicDecimal {
public:
    // Takes the next characters of the token; returns false once the number has ended, and then
    // ignores the rest.
    bool Push(std::string_view text);
    double Value() const;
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
