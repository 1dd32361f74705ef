#include "text/one_line_text.h"

#include <cstdint>

namespace {

// Decodes the sequence at text[i], moving i past it; returns -1 when it is not valid UTF-8.
std::int32_t DecodeOne(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int more;
    std::int32_t code, least;
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1, code = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2, code = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (int k = 0; k < more; ++k) {
        if (i == text.size()) return -1;
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) return -1;
        code = (code << 6) | (next & 0x3f);
        ++i;
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return -1;
    return code;
}

}  // namespace

std::string OneLineTextProblem(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t code = DecodeOne(text, i);
        if (code < 0) return "not valid UTF-8";
        if (code == '\n' || code == '\r' || code == 0x85 || code == 0x2028 || code == 0x2029) {
            return "a line break does not fit on the one output line";
        }
        // U+FFFE and U+FFFF are outside XML's characters: an X3D file holding them does not parse.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0xfffe || code == 0xffff) {
            return "control characters are not allowed";
        }
    }
    return {};
}
