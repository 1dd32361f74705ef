// The one rule by which every number is written: fixed notation with a number of decimals (two
// unless asked otherwise), rounded from the value's 17 significant digits with halves away from
// zero, then decimals that are all zero dropped.
#pragma once

#include <cstddef>
#include <string>

// 10 -> "10", 2.5 -> "2.50", 0.125 -> "0.13", 2.675 -> "2.67", -0.0 -> "-0" (the sign follows
// the sign bit). Infinities are "inf" and "-inf", not-a-number is "nan". With 0 to 17 decimals:
// FormatNumber(2.5, 3) is "2.500", FormatNumber(2.5, 0) "3".
std::string FormatNumber(double value, int decimals = 2);
// Same text, appended to out without a temporary string.
void AppendNumber(std::string& out, double value, int decimals = 2);

// The longest text one number can take: "-", 309 integer digits of the largest double and a
// carry, the point and 17 decimals.
inline constexpr std::size_t kMaxNumberText = 340;
// The two-decimal text written at p, which has room for kMaxNumberText characters; returns its
// end. For callers that fill one buffer.
char* WriteNumber(char* p, double value);
