/*
 * Implements CVector3's componentwise arithmetic in the operand orders its header fixes, reads
 * vectors from text and writes them back. Parse and DescribeParse walk the same tokens through
 * ForEachToken and ClassicDecimal, so DescribeParse reports what Parse made of each token. Format
 * builds its text through AppendFormat, so both give the same characters.
 */
#include "geometry/vector3.h"

#include <cmath>

#include "geometry/classic_decimal.h"
#include "geometry/format_number.h"
#include "geometry/tokens.h"

CVector3 CVector3::Scale(double s) const { return {x * s, y * s, z * s}; }

CVector3 CVector3::Divide(double s) const { return {x / s, y / s, z / s}; }

CVector3 CVector3::Add(const CVector3& b) const { return {b.x + x, b.y + y, b.z + z}; }

CVector3 CVector3::Subtract(const CVector3& b) const { return {x - b.x, y - b.y, z - b.z}; }

CVector3 CVector3::Negate() const { return {-x, -y, -z}; }

CVector3 CVector3::Cross(const CVector3& b) const {
    return {y * b.z - b.y * z, b.x * z - x * b.z, b.y * x - b.x * y};
}

double CVector3::Dot(const CVector3& b) const { return (b.x * x + b.y * y) + b.z * z; }

double CVector3::Length() const { return std::sqrt((x * x + y * y) + z * z); }

CVector3 CVector3::Normalized() const {
    const double length = Length();
    if (length == 1.0) return *this;
    return Divide(length);
}

bool CVector3::IsEqual(const CVector3& b) const { return x == b.x && y == b.y && z == b.z; }

bool CVector3::Parse(std::string_view text) {
    x = y = z = 0.0;
    double* const slots[] = {&x, &y, &z};
    int filled = 0;
    // The callback returns false once the third slot is filled, which stops ForEachToken, so slots
    // is never indexed past z.
    ForEachToken(text, [&](std::string_view token) {
        *slots[filled++] = ClassicDecimal(token);
        return filled < 3;
    });
    return filled == 3;
}

CParseGuesses DescribeParse(std::string_view text) {
    CParseGuesses guesses;
    ForEachToken(text, [&](std::string_view token) {
        // Every token is counted, but only the first three are examined, the same ones Parse
        // reads.
        if (++guesses.tokens <= 3) {
            TokenReading reading;
            const double value = ClassicDecimal(token, reading);
            if (reading != TokenReading::kNumber) {
                guesses.unclear.push_back({token, reading, value});
            } else if (!std::isfinite(value)) {
                guesses.notFinite.push_back(token);
            }
        } else if (guesses.tokens == 4) {
            guesses.fourth = token;
        }
        return true;
    });
    // Starting at 1 and stopping before the last character keeps text[i - 1] and text[i + 1] in
    // range. For "1,5 2,5 10" the commas split five tokens, and each comma sits between digits, so
    // decimalCommas becomes true.
    for (std::size_t i = 1; guesses.tokens > 3 && i + 1 < text.size(); ++i) {
        const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
        if (text[i] == ',' && digit(i - 1) && digit(i + 1)) guesses.decimalCommas = true;
    }
    return guesses;
}

std::string CVector3::Format(int decimals) const {
    std::string text;
    AppendFormat(text, decimals);
    return text;
}

void CVector3::AppendFormat(std::string& out, int decimals) const {
    AppendNumber(out, x, decimals);
    out += ' ';
    AppendNumber(out, y, decimals);
    out += ' ';
    AppendNumber(out, z, decimals);
}
