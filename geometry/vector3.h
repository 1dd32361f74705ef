// CVector3: a point or direction of three IEEE doubles, with the text forms the user sees.
// Operations return new values; nothing is checked, so zero lengths give infinities or NaN.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/classic_decimal.h"

// Every formula keeps the exact operand order of its comment: results must agree bit for bit
// with the reference calculator, so do not "simplify" them and never build with FMA contraction.
class CVector3 {
public:
    CVector3() = default;
    CVector3(double x, double y, double z) : x(x), y(y), z(z) {}
    CVector3(const CVector3&) = default;
    CVector3& operator=(const CVector3&) = default;
    virtual ~CVector3() = default;

    CVector3 Scale(double s) const;             // (x*s, y*s, z*s)
    CVector3 Divide(double s) const;            // (x/s, y/s, z/s)
    CVector3 Add(const CVector3& b) const;      // (b.x+x, b.y+y, b.z+z)
    CVector3 Subtract(const CVector3& b) const; // (x-b.x, y-b.y, z-b.z)
    CVector3 Negate() const;
    CVector3 Cross(const CVector3& b) const;    // this x b
    double Dot(const CVector3& b) const;        // (b.x*x + b.y*y) + b.z*z
    double Length() const;                      // sqrt((x*x + y*y) + z*z)
    // Unit vector; a vector whose length is exactly 1 comes back bit for bit, zero gives NaN.
    CVector3 Normalized() const;
    bool IsEqual(const CVector3& b) const;      // exact, component by component

    // Reads the first three tokens separated by spaces and commas; tab is not a separator.
    // Returns false when there are fewer than three tokens; a token never fails on its contents.
    // Components not reached stay 0.
    bool Parse(std::string_view text);
    // "x y z", each number written by FormatNumber with that many decimals (0 to 17).
    std::string Format(int decimals = 2) const;
    // The same text appended to out, for callers that reuse one buffer.
    void AppendFormat(std::string& out, int decimals = 2) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// What CVector3::Parse made of a text where it had to guess, for callers that say so (the window
// does not; Parse itself stays as it is).
struct CParseGuesses {
    struct Token {
        std::string_view text;
        TokenReading reading;  // kTrailing or kNotNumber
        double value;          // what Parse read it as
    };
    std::vector<Token> unclear;  // among the first three tokens, those not wholly a number
    std::vector<std::string_view> notFinite;  // whole numbers among them too large for a double
    int tokens = 0;              // all tokens of the text; beyond three they are ignored
    std::string_view fourth;     // the first ignored token
    // More than three tokens and a comma between two digits: "1,5 2,5 10" meant with decimal commas.
    bool decimalCommas = false;
};
CParseGuesses DescribeParse(std::string_view text);
