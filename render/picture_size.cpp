/*
 * Splits a --size text at its first 'x' and reads each side as a whole number from 1 to
 * kMaxPictureSide.
 */
#include "render/picture_size.h"

#include <charconv>
#include <system_error>

bool ReadPictureSize(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto whole = [](std::string_view part, int& value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size() && value >= 1 &&
               value <= kMaxPictureSide;
    };
    // Each side is stored as parsed, so "640x0" fails with width 640 and height 0.
    return whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}
