/*
 * Implements WideInteger arithmetic on 32-bit words, least significant first, widening each step
 * to 64 bits for carries, borrows and products. Every result passes through Trim, so the top word
 * is never zero and zero is the empty vector; BitLength, Compare and division rely on this. A
 * multi-word divisor goes through normalized long division, and SquareRoot is built from division,
 * addition and shifting.
 */
#include "geometry/wide_integer.h"

#include <algorithm>
#include <bit>

// The low word comes first; Trim drops a zero high word, so WideInteger(0) has no words.
WideInteger::WideInteger(std::uint64_t value) {
    words_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    Trim();
}

WideInteger WideInteger::PowerOfTwo(int exponent) { return WideInteger(1).ShiftedLeft(exponent); }

void WideInteger::Trim() {
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
}

int WideInteger::BitLength() const {
    if (words_.empty()) return 0;
    return 32 * static_cast<int>(words_.size() - 1) + std::bit_width(words_.back());
}

bool WideInteger::Bit(int i) const {
    const auto word = static_cast<std::size_t>(i / 32);
    return i >= 0 && word < words_.size() && ((words_[word] >> (i % 32)) & 1) != 0;
}

// Whole words below i are tested outright, then the low i % 32 bits of the next word are masked.
// For i = 40 that is words_[0] and bits 0 to 7 of words_[1].
bool WideInteger::AnyBitBelow(int i) const {
    if (i <= 0) return false;
    const auto whole = std::min(static_cast<std::size_t>(i / 32), words_.size());
    for (std::size_t w = 0; w < whole; ++w) {
        if (words_[w] != 0) return true;
    }
    if (whole == words_.size() || i % 32 == 0) return false;
    return (words_[whole] & ((std::uint32_t{1} << (i % 32)) - 1)) != 0;
}

std::uint64_t WideInteger::Low64() const {
    std::uint64_t value = 0;
    if (!words_.empty()) value = words_[0];
    if (words_.size() > 1) value |= std::uint64_t{words_[1]} << 32;
    return value;
}

WideInteger WideInteger::ShiftedLeft(int bits) const {
    if (IsZero() || bits == 0) return *this;
    const int wordShift = bits / 32, bitShift = bits % 32;
    WideInteger result;
    // One word beyond the shifted size catches the bits pushed out of the top word; shifting each
    // word in 64 bits splits it between its new index and the next.
    result.words_.assign(words_.size() + static_cast<std::size_t>(wordShift) + 1, 0);
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::uint64_t moved = std::uint64_t{words_[i]} << bitShift;
        result.words_[i + static_cast<std::size_t>(wordShift)] |= static_cast<std::uint32_t>(moved);
        result.words_[i + static_cast<std::size_t>(wordShift) + 1] |= static_cast<std::uint32_t>(moved >> 32);
    }
    result.Trim();
    return result;
}

WideInteger WideInteger::ShiftedRight(int bits) const {
    const auto wordShift = static_cast<std::size_t>(bits / 32);
    const int bitShift = bits % 32;
    if (wordShift >= words_.size()) return {};
    WideInteger result;
    result.words_.assign(words_.size() - wordShift, 0);
    for (std::size_t i = 0; i < result.words_.size(); ++i) {
        std::uint64_t pair = words_[i + wordShift];
        // Each result word takes its source word and the one above, so bits crossing a word
        // boundary come down; past the top word the upper half stays 0.
        if (i + wordShift + 1 < words_.size()) pair |= std::uint64_t{words_[i + wordShift + 1]} << 32;
        result.words_[i] = static_cast<std::uint32_t>(pair >> bitShift);
    }
    result.Trim();
    return result;
}

WideInteger WideInteger::Times(std::uint32_t factor) const {
    WideInteger result;
    result.words_.resize(words_.size() + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        // A word times the factor plus a carry stays under 2^64. For {0xFFFFFFFF} times 2 the
        // product is 0x1FFFFFFFE, giving {0xFFFFFFFE, 1}.
        const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
        result.words_[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    result.words_.back() = static_cast<std::uint32_t>(carry);
    result.Trim();
    return result;
}

WideInteger WideInteger::DividedBy(std::uint32_t divisor) const {
    WideInteger result;
    result.words_.resize(words_.size());
    std::uint64_t remainder = 0;
    for (std::size_t i = words_.size(); i-- > 0;) {
        // The remainder is below divisor, so current fits in 64 bits and each quotient word in 32.
        const std::uint64_t current = (remainder << 32) | words_[i];
        result.words_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    result.Trim();
    return result;
}

int Compare(const WideInteger& a, const WideInteger& b) {
    // With trimmed words, more words means a larger value; equal lengths are decided from the top
    // word down.
    if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
    for (std::size_t i = a.words_.size(); i-- > 0;) {
        if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
}

WideInteger operator+(const WideInteger& a, const WideInteger& b) {
    const WideInteger& longer = a.words_.size() >= b.words_.size() ? a : b;
    const WideInteger& shorter = a.words_.size() >= b.words_.size() ? b : a;
    WideInteger result;
    result.words_.resize(longer.words_.size() + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < longer.words_.size(); ++i) {
        // Words the shorter operand lacks count as 0; the extra result word receives the final
        // carry.
        const std::uint64_t sum = std::uint64_t{longer.words_[i]} + (i < shorter.words_.size() ? shorter.words_[i] : 0) + carry;
        result.words_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    result.words_.back() = static_cast<std::uint32_t>(carry);
    result.Trim();
    return result;
}

WideInteger operator-(const WideInteger& a, const WideInteger& b) {
    WideInteger result;
    result.words_.resize(a.words_.size());
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
        std::int64_t difference = std::int64_t{a.words_[i]} - (i < b.words_.size() ? b.words_[i] : 0) - borrow;
        // A negative difference borrows 2^32 from the next word; with a >= b no borrow remains
        // after the top word.
        borrow = difference < 0 ? 1 : 0;
        if (difference < 0) difference += std::int64_t{1} << 32;
        result.words_[i] = static_cast<std::uint32_t>(difference);
    }
    result.Trim();
    return result;
}

WideInteger operator*(const WideInteger& a, const WideInteger& b) {
    if (a.IsZero() || b.IsZero()) return {};
    WideInteger result;
    result.words_.assign(a.words_.size() + b.words_.size(), 0);
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.words_.size(); ++j) {
            const std::uint64_t t = std::uint64_t{a.words_[i]} * b.words_[j] + result.words_[i + j] + carry;
            result.words_[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Row i - 1 wrote up to word i + b.size() - 1, so this word is still 0 and the carry is
        // stored directly.
        result.words_[i + b.words_.size()] = static_cast<std::uint32_t>(carry);
    }
    result.Trim();
    return result;
}

// Long division in words (Knuth's algorithm D): normalize so that the divisor's top bit is set,
// then estimate each quotient word from the top two words and correct it at most twice.
WideInteger operator/(const WideInteger& a, const WideInteger& b) {
    // Returning zero for a < b also ensures m >= n, so m - n + 1 cannot wrap.
    if (Compare(a, b) < 0) return {};
    // The loop below reads v[n - 2], so it needs a divisor of at least two words.
    if (b.words_.size() == 1) return a.DividedBy(b.words_[0]);
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const std::size_t n = b.words_.size(), m = a.words_.size();
    // Shifting both operands by the same amount leaves the quotient unchanged; u gets an extra
    // word so u[j + n] exists for the top quotient word.
    const int shift = std::countl_zero(b.words_.back());
    const std::vector<std::uint32_t> v = b.ShiftedLeft(shift).words_;
    std::vector<std::uint32_t> u = a.ShiftedLeft(shift).words_;
    u.resize(m + 1, 0);
    WideInteger quotient;
    quotient.words_.assign(m - n + 1, 0);
    for (std::size_t j = m - n + 1; j-- > 0;) {
        const std::uint64_t top = (std::uint64_t{u[j + n]} << 32) | u[j + n - 1];
        std::uint64_t qhat = top / v[n - 1];
        std::uint64_t rhat = top % v[n - 1];
        // The estimate is lowered while it reaches 2^32 or its product with the next divisor word
        // exceeds what the remainder covers; once rhat reaches 2^32 the test cannot hold, so the
        // loop stops.
        while (qhat >= kBase || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= kBase) break;
        }
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t p = qhat * v[i];
            // Subtracts qhat times the divisor from u at offset j; the high half of each product
            // and any wrap of t move into the borrow for the next word.
            const std::int64_t t = std::int64_t{u[i + j]} - borrow - static_cast<std::int64_t>(p & 0xffffffffu);
            u[i + j] = static_cast<std::uint32_t>(t);
            borrow = static_cast<std::int64_t>(p >> 32) - (t >> 32);
        }
        const std::int64_t t = std::int64_t{u[j + n]} - borrow;
        u[j + n] = static_cast<std::uint32_t>(t);
        // A negative top word means qhat was still one too large: the divisor is added back and
        // the 32-bit wrap of the top word absorbs the carry.
        if (t < 0) {
            --qhat;
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t s = std::uint64_t{u[i + j]} + v[i] + carry;
                u[i + j] = static_cast<std::uint32_t>(s);
                carry = s >> 32;
            }
            u[j + n] = static_cast<std::uint32_t>(u[j + n] + carry);
        }
        quotient.words_[j] = static_cast<std::uint32_t>(qhat);
    }
    quotient.Trim();
    return quotient;
}

// Newton's iteration from a power of two above the root; it falls monotonically to the floor.
WideInteger WideInteger::SquareRoot() const {
    if (IsZero()) return {};
    // 2^((bits + 1) / 2) is at least the root. For 10 (4 bits) x starts at 4, then (4 + 2) / 2 =
    // 3, then (3 + 3) / 2 = 3 is not smaller, so 3 is returned.
    WideInteger x = PowerOfTwo((BitLength() + 1) / 2);
    while (true) {
        const WideInteger next = (x + *this / x).ShiftedRight(1);
        if (!(next < x)) return x;
        x = next;
    }
}
