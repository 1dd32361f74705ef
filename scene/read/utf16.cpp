/*
 * Converts between UTF-16 and UTF-8 as streams. The source sniffs the first two bytes of its inner
 * source for a byte-order mark or a '<' beside a zero byte; when it finds UTF-16 it hands out the
 * text decoded to UTF-8, and otherwise it passes the bytes through unchanged. The sink takes UTF-8
 * and writes it on as UTF-16 in the byte order it is given. Both keep a character that is cut
 * between chunks in member state, so chunk boundaries may fall anywhere. Each stops at the first
 * bad sequence with a message in Error(), and every later call then fails.
 */
#include "scene/read/utf16.h"

#include <cstdint>
#include <string>

#include "text/utf8_append.h"

namespace {

// Bytes of UTF-16 the sink gathers before passing them on.
constexpr std::size_t kOutChunk = 64 * 1024;

// Gives four hex digits after "U+": 0xD83D gives "U+D83D". A unit is at most 16 bits, so four
// digits suffice.
std::string Hex(std::uint32_t unit)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += kDigits[(unit >> shift) & 0xF];
    return s;
}

// Little-endian for FF FE, or for a '<' followed by a zero byte; big-endian for FE FF, or for a
// zero byte followed by '<'. Fewer than two bytes is not UTF-16.
CUtf16 Sniff(std::string_view head)
{
    if (head.size() < 2)
        return CUtf16::kNo;
    if (head.starts_with("\xFF\xFE") || head.starts_with(std::string_view("<\0", 2)))
        return CUtf16::kLittleEndian;
    if (head.starts_with("\xFE\xFF") || head.starts_with(std::string_view("\0<", 2)))
        return CUtf16::kBigEndian;
    return CUtf16::kNo;
}

class CUtf16Source final : public CByteSource {
public:
    // Sniffs at once, so that Utf16() tells before the first chunk is taken.
    explicit CUtf16Source(std::unique_ptr<CByteSource> inner) : m_inner(std::move(inner)) { m_headRead = SniffHead(); }

    // For text that is not UTF-16, the sniffed bytes go out once as the first chunk and the inner
    // chunks follow as they are. For UTF-16, chunks are decoded until one yields output, since a
    // one-byte chunk or a lone high surrogate yields none. A byte-order mark is decoded too, as
    // U+FEFF.
    bool Next(std::string_view& chunk) override
    {
        if (!m_headRead)
            return false;
        if (m_order == CUtf16::kNo) {
            if (!m_head.empty()) {
                m_out = std::move(m_head);
                // A moved-from string is left unspecified, so clearing it keeps the head from
                // being given twice.
                m_head.clear();
                chunk = m_out;
                return true;
            }
            return m_inner->Next(chunk);
        }
        if (!m_error.empty() || m_ended)
            return false;
        m_out.clear();
        while (m_out.empty()) {
            std::string_view in;
            if (!m_head.empty()) {
                m_pendingIn = std::move(m_head);
                m_head.clear();
                in = m_pendingIn;
            } else if (!m_inner->Next(in)) {
                m_ended = true;
                // An inner read failure is left to Error() to report. Only a clean end checks for
                // a cut character: an odd byte count, or a high surrogate with no low one. For
                // example, D83D as the last unit of a 6-byte file is reported at byte 4.
                if (m_error.empty() && m_inner->Error().empty()) {
                    if (m_haveByte)
                        m_error = "byte " + std::to_string(m_at) + ": the UTF-16 text ends in half a character";
                    else if (m_high)
                        Unpaired(m_high, m_at - 2);
                }
                return false;
            }
            if (!Decode(in))
                return false;
        }
        chunk = m_out;
        return true;
    }
    // The decoding error comes first; otherwise the inner source's error is returned.
    const std::string& Error() const override { return m_error.empty() ? m_inner->Error() : m_error; }
    bool IsGzip() const override { return m_inner->IsGzip(); }
    // Text decoded before (an edited stream of a UTF-16 file) stays that file's.
    CUtf16 Utf16() const override { return m_order != CUtf16::kNo ? m_order : m_inner->Utf16(); }

private:
    // The first two bytes, however the inner source cuts its chunks.
    bool SniffHead()
    {
        std::string_view chunk;
        // The inner source may hand out one byte at a time, so reading goes on until two bytes are
        // held or the source ends.
        while (m_head.size() < 2 && m_inner->Next(chunk))
            m_head.append(chunk);
        // Returning false here makes every Next fail, and Error() then gives the inner source's
        // message.
        if (!m_inner->Error().empty())
            return false;
        m_order = Sniff(m_head);
        return true;
    }

    void Unpaired(std::uint32_t unit, std::uint64_t at)
    {
        m_error = "byte " + std::to_string(at) + ": an unpaired UTF-16 surrogate (" + Hex(unit) +
                  "); the file is not UTF-16 text";
    }

    bool Decode(std::string_view in)
    {
        for (char c : in) {
            const auto byte = static_cast<unsigned char>(c);
            if (!m_haveByte) {
                m_byte = byte;
                m_haveByte = true;
                continue;
            }
            m_haveByte = false;
            // Two bytes make one unit in the sniffed order: 41 00 read little-endian gives 0x0041.
            const std::uint32_t unit = m_order == CUtf16::kLittleEndian ? (m_byte | (byte << 8)) : ((m_byte << 8) | byte);
            const std::uint64_t unitAt = m_at;
            m_at += 2;
            if (m_high) {
                if (unit < 0xDC00 || unit > 0xDFFF) {
                    // The error names the high surrogate, which started two bytes before this
                    // unit.
                    Unpaired(m_high, unitAt - 2);
                    return false;
                }
                // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(m_out, 0x10000 + ((m_high - 0xD800) << 10) + (unit - 0xDC00));
                m_high = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                m_high = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                Unpaired(unit, unitAt);
                return false;
            } else {
                AppendUtf8(m_out, unit);
            }
        }
        return true;
    }

    std::unique_ptr<CByteSource> m_inner;
    CUtf16 m_order = CUtf16::kNo;
    bool m_headRead = false;  // false when reading failed already
    bool m_ended = false;
    std::string m_head;       // bytes read to sniff, not yet given
    std::string m_pendingIn;  // m_head while it is decoded
    std::string m_out;
    std::uint32_t m_byte = 0;
    bool m_haveByte = false;
    std::uint32_t m_high = 0;  // a high surrogate waiting for its low one
    std::uint64_t m_at = 0;    // bytes of UTF-16 decoded
    std::string m_error;
};

// Decodes UTF-8 byte by byte, keeping a sequence cut between Writes in m_need, m_cp and m_min. It
// writes no byte-order mark of its own.
class CUtf16Sink final : public CByteSink {
public:
    CUtf16Sink(CByteSink& out, CUtf16 order) : m_out(out), m_order(order) {}

    bool Write(std::string_view bytes) override
    {
        if (!m_error.empty())
            return false;
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (m_need == 0) {
                if (byte < 0x80) {
                    Unit(byte);
                    continue;
                }
                // A stray continuation byte, C0, C1 and F5 to FF are refused as leading bytes.
                // m_min is the least code point that each sequence length may carry.
                if (byte >= 0xC2 && byte <= 0xDF) {
                    m_need = 1, m_cp = byte & 0x1F, m_min = 0x80;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    m_need = 2, m_cp = byte & 0x0F, m_min = 0x800;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    m_need = 3, m_cp = byte & 0x07, m_min = 0x10000;
                } else {
                    return NotUtf8();
                }
                continue;
            }
            if ((byte & 0xC0) != 0x80)
                return NotUtf8();
            m_cp = (m_cp << 6) | (byte & 0x3F);
            if (--m_need > 0)
                continue;
            // Overlong forms (E0 80 80, which is below m_min 0x800), code points past U+10FFFF and
            // surrogates are all refused.
            if (m_cp < m_min || m_cp > 0x10FFFF || (m_cp >= 0xD800 && m_cp <= 0xDFFF))
                return NotUtf8();
            // A code point past the 16-bit range becomes a surrogate pair: U+1F600 gives D83D then
            // DE00.
            if (m_cp >= 0x10000) {
                Unit(0xD800 + ((m_cp - 0x10000) >> 10));
                Unit(0xDC00 + ((m_cp - 0x10000) & 0x3FF));
            } else {
                Unit(m_cp);
            }
        }
        // Bytes are held until kOutChunk is reached, then all of them are passed on.
        return m_buf.size() < kOutChunk || Flush();
    }
    bool Finish() override
    {
        // A sequence still cut at the end is an error. The sink flushes and finishes the inner
        // sink only when there is no error.
        if (m_error.empty() && m_need != 0)
            NotUtf8();
        if (!m_error.empty() || !Flush())
            return false;
        if (!m_out.Finish()) {
            m_error = m_out.Error();
            return false;
        }
        return true;
    }
    const std::string& Error() const override { return m_error; }

private:
    // Writes one unit, with the low byte first for little-endian.
    void Unit(std::uint32_t unit)
    {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        if (m_order == CUtf16::kLittleEndian) {
            m_buf += lo;
            m_buf += hi;
        } else {
            m_buf += hi;
            m_buf += lo;
        }
    }
    bool NotUtf8()
    {
        m_error = "the text to write in UTF-16 is not UTF-8";
        return false;
    }
    bool Flush()
    {
        if (!m_buf.empty() && !m_out.Write(m_buf)) {
            m_error = m_out.Error();
            return false;
        }
        m_buf.clear();
        return true;
    }

    CByteSink& m_out;
    CUtf16 m_order;
    std::string m_buf;
    int m_need = 0;  // continuation bytes still to come
    std::uint32_t m_cp = 0;
    std::uint32_t m_min = 0;
    std::string m_error;
};

}  // namespace

// The source sniffs on construction, so the result's Utf16() tells the byte order before any chunk
// is taken.
std::unique_ptr<CByteSource> MakeUtf16DecodingSource(std::unique_ptr<CByteSource> inner)
{
    return std::make_unique<CUtf16Source>(std::move(inner));
}

// The sink keeps a reference to out, so out must outlive it.
std::unique_ptr<CByteSink> MakeUtf16EncodingSink(CByteSink& out, CUtf16 order)
{
    return std::make_unique<CUtf16Sink>(out, order);
}
