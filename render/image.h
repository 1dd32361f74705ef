// A rendered picture, handed to the PNG writer a band of rows at a time so that it is never
// held whole (a fresh picture-sized buffer costs more in page faults than the writing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Fills rgb with count rows of width * 3 bytes (8-bit RGB), the rows top .. top + count - 1
// counted from the picture's top, stored lowest row first as GL reads them.
using CBandReader = std::function<void(int top, int count, std::uint8_t* rgb)>;

// Writes a width x height picture as an 8-bit RGB PNG (libpng); false with the reason in
// error, and then no file is left behind.
bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, std::string& error);
