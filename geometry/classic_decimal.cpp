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

}  // namespace

void CClassicDecimal::PushDigit(char c, bool fraction) {
    mantissaDigit_ = true;
    if (count_ == 0 && c == '0') {
        // Leading zeros carry no digit; after the point they move the point instead.
        if (fraction) --pointShift_;
        return;
    }
    if (!fraction) ++pointShift_;
    if (count_ < kMaxDigits) {
        digits_[count_++] = c;
    } else if (c != '0') {
        sticky_ = true;
    }
}

bool CClassicDecimal::Push(char c) {
    switch (state_) {
    case State::kSpace:
        if (IsClassicSpace(c)) return true;
        if (c == '+' || c == '-') {
            negative_ = c == '-';
            state_ = State::kSign;
            return true;
        }
        [[fallthrough]];
    case State::kSign:
        if (IsDigit(c)) {
            state_ = State::kInteger;
            PushDigit(c, false);
            return true;
        }
        if (c == '.') {
            state_ = State::kFraction;
            return true;
        }
        break;
    case State::kInteger:
        if (IsDigit(c)) {
            PushDigit(c, false);
            return true;
        }
        if (c == '.') {
            state_ = State::kFraction;
            return true;
        }
        if (IsExponentMark(c)) {
            state_ = State::kExponentMark;
            return true;
        }
        break;
    case State::kFraction:
        if (IsDigit(c)) {
            PushDigit(c, true);
            return true;
        }
        if (IsExponentMark(c) && mantissaDigit_) {
            state_ = State::kExponentMark;
            return true;
        }
        break;
    case State::kExponentMark:
        if (c == '+' || c == '-') {
            exponentNegative_ = c == '-';
            state_ = State::kExponentSign;
            return true;
        }
        [[fallthrough]];
    case State::kExponentSign:
    case State::kExponentDigits:
        if (IsDigit(c)) {
            exponentDigit_ = true;
            state_ = State::kExponentDigits;
            exponent_ = std::min<std::int64_t>(exponent_ * 10 + (c - '0'), kExponentCap);
            return true;
        }
        break;
    case State::kEnd:
        break;
    }
    state_ = State::kEnd;
    return false;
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

    char text[kMaxDigits + 32];
    char* end = text;
    for (int i = 0; i < count_; ++i) *end++ = digits_[i];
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

void CClassicDecimal::Reset() {
    state_ = State::kSpace;
    negative_ = mantissaDigit_ = exponentDigit_ = exponentNegative_ = sticky_ = false;
    count_ = 0;
    pointShift_ = exponent_ = 0;
}

double ClassicDecimal(std::string_view token) {
    CClassicDecimal number;
    for (const char c : token) {
        if (!number.Push(c)) break;
    }
    return number.Value();
}
