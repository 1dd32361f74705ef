/*
 * Decodes PGM and PPM, plain and raw, into 8-bit samples. LooksLikeNetpbm checks the two-byte
 * magic. ReadNumber reads the header's width, height and maxval and, in plain files, every sample.
 * DecodeNetpbm then scales each sample from 0..maxval to 0..255.
 */
#include "render/netpbm.h"

#include <algorithm>
#include <cctype>

bool LooksLikeNetpbm(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '2' || bytes[1] == '3' || bytes[1] == '5' ||
                                                    bytes[1] == '6');
}

namespace {

// One header number or plain sample, skipping white space and # comments.
bool ReadNumber(std::string_view bytes, std::size_t& at, long& value) {
    while (at < bytes.size()) {
        const unsigned char c = bytes[at];
        if (c == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        } else if (std::isspace(c)) {
            ++at;
        } else {
            break;
        }
    }
    // Anything but a digit after the skipped space and comments, or the end of the bytes, fails
    // the number.
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return false;
    value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
        value = value * 10 + (bytes[at++] - '0');
        // Reading stops once the value passes 2^20 (1048576), so a long run of digits cannot
        // overflow; every later limit is below it.
        if (value > 1 << 20) return false;
    }
    return true;
}

}  // namespace

bool DecodeNetpbm(std::string_view bytes, CNetpbmImage* image, std::string* why) {
    if (!LooksLikeNetpbm(bytes)) {
        *why = "not a PGM or PPM image";
        return false;
    }
    const char kind = bytes[1];
    const bool raw = kind == '5' || kind == '6';
    const int channels = kind == '3' || kind == '6' ? 3 : 1;
    const char* name = channels == 3 ? "PPM" : "PGM";
    std::size_t at = 2;
    long width = 0, height = 0, maxval = 0;
    if (!ReadNumber(bytes, at, width) || !ReadNumber(bytes, at, height) || !ReadNumber(bytes, at, maxval) ||
        width < 1 || height < 1 || maxval < 1 || maxval > 65535) {
        *why = std::string("a ") + name + " image with a broken header";
        return false;
    }
    // With both sides at most 8192, samples stay within 8192 * 8192 * 3 = 201326592.
    if (width > kMaxNetpbmSide || height > kMaxNetpbmSide) {
        *why = std::string("a ") + name + " image larger than " + std::to_string(kMaxNetpbmSide) + " pixels a side";
        return false;
    }
    const std::size_t samples = static_cast<std::size_t>(width) * height * channels;
    image->pixels.assign(samples, 0);
    if (raw) {
        // Exactly one byte is skipped, unchecked, before the samples begin.
        ++at;  // the one white space after maxval
        const std::size_t size = maxval > 255 ? 2 : 1;
        // Dividing the bytes left by the sample size avoids multiplying samples; at past the end
        // is tested first, so the subtraction cannot wrap.
        if (bytes.size() < at || (bytes.size() - at) / size < samples) {
            *why = std::string("a ") + name + " image cut short";
            return false;
        }
        for (std::size_t i = 0; i < samples; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + i * size);
            // Two-byte samples are read with the most significant byte first.
            const long value = size == 2 ? (p[0] << 8 | p[1]) : p[0];
            // A sample above maxval is clamped, then scaled with rounding: with maxval 15, a 7
            // becomes (7 * 255 + 7) / 15 = 119.
            image->pixels[i] = static_cast<std::uint8_t>((std::min(value, maxval) * 255 + maxval / 2) / maxval);
        }
    } else {
        for (std::size_t i = 0; i < samples; ++i) {
            long value = 0;
            if (!ReadNumber(bytes, at, value)) {
                *why = std::string("a ") + name + " image cut short";
                return false;
            }
            image->pixels[i] = static_cast<std::uint8_t>((std::min(value, maxval) * 255 + maxval / 2) / maxval);
        }
    }
    // The size fields are set only on success; a failure after the header leaves pixels already
    // filled with zeroes.
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->channels = channels;
    return true;
}
