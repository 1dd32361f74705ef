#include "geometry/classic_decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsExponentMark(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// Powers of ten that are exact doubles.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// mantissa * 10^power for a mantissa below 10^15 and |power| <= 22: both operands are exact
// doubles, so the one IEEE multiplication or division rounds the true value correctly.
double ScaleExactly(std::uint64_t mantissa, std::int64_t power, bool negative) {
    const double exact = static_cast<double>(mantissa);
    const double value = power < 0 ? exact / kPowers[-power] : exact * kPowers[power];
    return negative ? -value : value;
}

// The usual token, a signed decimal of at most 15 digits and nothing else, converted directly.
// Anything else (exponents, letters, leading white space, long mantissas) returns false.
bool QuickDecimal(std::string_view token, double& value) {
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    const char* const start = p;
    while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const std::ptrdiff_t whole = p - start;
    std::ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
        fraction = p - point;
    }
    if (p != end || whole + fraction == 0 || whole + fraction > 15) return false;
    value = ScaleExactly(mantissa, -fraction, negative);
    return true;
}

}  // namespace

// Works on local copies: the stores into the digit array would otherwise make the compiler
// reload every member on each character. The first digits live only in leading_.
const char* CClassicDecimal::TakeDigits(const char* p, const char* end, bool fraction) {
    int count = count_;
    std::int64_t shift = pointShift_;
    std::uint64_t leading = leading_;
    bool sticky = sticky_;
    const char* const start = p;
    for (; p < end && IsDigit(*p); ++p) {
        const char c = *p;
        if (count == 0 && c == '0') {
            // Leading zeros carry no digit; after the point they move the point instead.
            if (fraction) --shift;
            continue;
        }
        if (!fraction) ++shift;
        if (count < kLeadingDigits) {
            leading = leading * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
        } else if (count < kMaxDigits) {
            digits_[count++] = c;
        } else if (c != '0') {
            sticky = true;
        }
    }
    if (p != start) mantissaDigit_ = true;
    count_ = count;
    pointShift_ = shift;
    leading_ = leading;
    sticky_ = sticky;
    return p;
}

bool CClassicDecimal::End() {
    state_ = State::kEnd;
    return false;
}

bool CClassicDecimal::Pause(State state) {
    state_ = state;
    return true;
}

// The states in the order a number passes through them: a piece resumes at its state, then
// falls through the labels with plain branches. Each state takes its whole run of characters.
bool CClassicDecimal::Push(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    switch (state_) {
    case State::kSpace: goto space;
    case State::kSign: goto sign;
    case State::kInteger: goto integer;
    case State::kFraction: goto fraction;
    case State::kExponentMark: goto exponentMark;
    case State::kExponentSign: goto exponentSign;
    case State::kExponentDigits: goto exponentDigits;
    case State::kEnd: return false;
    }

space:
    while (p < end && IsClassicSpace(*p)) ++p;
    if (p == end) return Pause(State::kSpace);
    if (*p == '+' || *p == '-') negative_ = *p++ == '-';
sign:
    if (p == end) return Pause(State::kSign);
    if (*p == '.') {
        ++p;
        goto fraction;
    }
    if (!IsDigit(*p)) return End();
integer:
    p = TakeDigits(p, end, false);
    if (p == end) return Pause(State::kInteger);
    if (IsExponentMark(*p)) {
        ++p;
        goto exponentMark;
    }
    if (*p != '.') return End();
    ++p;
fraction:
    p = TakeDigits(p, end, true);
    if (p == end) return Pause(State::kFraction);
    if (!IsExponentMark(*p) || !mantissaDigit_) return End();
    ++p;
exponentMark:
    if (p == end) return Pause(State::kExponentMark);
    if (*p == '+' || *p == '-') exponentNegative_ = *p++ == '-';
exponentSign:
    if (p == end) return Pause(State::kExponentSign);
    if (!IsDigit(*p)) return End();
    exponentDigit_ = true;
exponentDigits:
    while (p < end && IsDigit(*p)) {
        exponent_ = std::min<std::int64_t>(exponent_ * 10 + (*p++ - '0'), kExponentCap);
    }
    if (p == end) return Pause(State::kExponentDigits);
    return End();
}

double CClassicDecimal::Value() const {
    if (!mantissaDigit_) return 0.0;  // no number at all: plain zero, even after a "-"
    const double zero = negative_ ? -0.0 : 0.0;
    if (count_ == 0) return zero;
    const std::int64_t exponent = exponentDigit_ ? (exponentNegative_ ? -exponent_ : exponent_) : 0;
    const std::int64_t scale = pointShift_ + exponent;  // value = 0.d1d2... * 10^scale
    const double inf = negative_ ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
    if (scale > 310) return inf;
    if (scale < -330) return zero;

    const std::int64_t power = scale - count_;
    if (count_ <= 15 && power >= -22 && power <= 22) return ScaleExactly(leading_, power, negative_);

    char text[kMaxDigits + 32];
    char* end = std::to_chars(text, text + sizeof text, leading_).ptr;  // starts with a non-zero digit
    for (int i = kLeadingDigits; i < count_; ++i) *end++ = digits_[i];
    int kept = count_;
    if (sticky_) {
        *end++ = '1';
        ++kept;
    }
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, scale - kept).ptr;

    double value = 0.0;
    const auto result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range) return scale > 0 ? inf : zero;
    return negative_ ? -value : value;
}

TokenReading CClassicDecimal::Reading() const {
    if (!mantissaDigit_) return TokenReading::kNotNumber;
    const bool inside = state_ == State::kInteger || state_ == State::kFraction ||
                        state_ == State::kExponentDigits;
    return inside ? TokenReading::kNumber : TokenReading::kTrailing;
}

void CClassicDecimal::Reset() {
    state_ = State::kSpace;
    negative_ = mantissaDigit_ = exponentDigit_ = exponentNegative_ = sticky_ = false;
    count_ = 0;
    pointShift_ = exponent_ = 0;
    leading_ = 0;
}

double ClassicDecimal(std::string_view token) {
    double value;
    if (QuickDecimal(token, value)) return value;
    CClassicDecimal number;
    number.Push(token);
    return number.Value();
}

double ClassicDecimal(std::string_view token, TokenReading& reading) {
    double value;
    if (QuickDecimal(token, value)) {
        reading = TokenReading::kNumber;
        return value;
    }
    CClassicDecimal number;
    number.Push(token);
    reading = number.Reading();
    return number.Value();
}
