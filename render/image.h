// A rendered picture: 8-bit RGBA, rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Writes the picture as an 8-bit RGB PNG (libpng); false with the reason in error.
bool WritePng(const CImage& image, const std::string& path, std::string& error);
