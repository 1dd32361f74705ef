// WideInteger: an unsigned integer of any size in 32-bit words, least significant first. The
// exact path of the correctly rounded functions counts in it, as fixed-point numbers with a
// given number of fraction bits. Operations return new values.
#pragma once

#include <cstdint>
#include <vector>

class WideInteger {
public:
    WideInteger() = default;
    explicit WideInteger(std::uint64_t value);
    static WideInteger PowerOfTwo(int exponent);

    bool IsZero() const { return words_.empty(); }
    int BitLength() const;
    // Bit i (weight 2^i), and whether any bit below i is set.
    bool Bit(int i) const;
    bool AnyBitBelow(int i) const;
    std::uint64_t Low64() const;

    WideInteger ShiftedLeft(int bits) const;
    WideInteger ShiftedRight(int bits) const;  // rounds toward zero
    WideInteger Times(std::uint32_t factor) const;
    WideInteger DividedBy(std::uint32_t divisor) const;  // rounds toward zero

    friend int Compare(const WideInteger& a, const WideInteger& b);
    friend WideInteger operator+(const WideInteger& a, const WideInteger& b);
    // Needs a >= b.
    friend WideInteger operator-(const WideInteger& a, const WideInteger& b);
    friend WideInteger operator*(const WideInteger& a, const WideInteger& b);
    // floor(a / b), b nonzero.
    friend WideInteger operator/(const WideInteger& a, const WideInteger& b);

    // floor(sqrt(this)).
    WideInteger SquareRoot() const;

private:
    void Trim();
    std::vector<std::uint32_t> words_;
};

inline bool operator<(const WideInteger& a, const WideInteger& b) { return Compare(a, b) < 0; }
inline bool operator<=(const WideInteger& a, const WideInteger& b) { return Compare(a, b) <= 0; }
