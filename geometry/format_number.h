// The one rule by which every number is written: fixed notation with two decimals, rounded from
// the value's 17 significant digits with halves away from zero, then a trailing ".00" dropped.
#pragma once

#include <cstddef>
#include <string>

// 10 -> "10", 2.5 -> "2.50", 0.125 -> "0.13", 2.675 -> "2.67", -0.0 -> "-0" (the sign follows
// the sign bit). Infinities are "inf" and "-inf", not-a-number is "nan".
std::string FormatNumber(double value);
// Same text, appended to out without a temporary string.
void AppendNumber(std::string& out, double value);

// The longest text one number can take: "-", 309 integer digits of the largest double and a
// carry, the point and two decimals.
inline constexpr std::size_t kMaxNumberText = 320;
// Same text written at p, which has room for kMaxNumberText characters; returns its end.
char* WriteNumber(char* p, double value);
