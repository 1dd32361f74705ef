/*
 * Copies text byte by byte, replacing each control byte with a four-character hex escape. Bytes of
 * other UTF-8 characters pass through unchanged.
 */
#include "text/printable.h"

namespace {

void AppendEscape(std::string& out, unsigned char c) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A C1 control is C2 followed by 80 to 9F. For example, NEL (C2 85) becomes \xc2\x85, with
        // both bytes escaped.
        const bool c1 = c == 0xc2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (c1) {
            AppendEscape(out, c);
            AppendEscape(out, static_cast<unsigned char>(text[++i]));
        } else if (c < 0x20 || c == 0x7f) {
            AppendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
