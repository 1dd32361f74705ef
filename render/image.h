// A rendered picture, handed to the PNG writer a band of rows at a time so that it is never
// held whole (a fresh picture-sized buffer costs more in page faults than the writing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Fills rgb with count rows of width * 3 bytes (8-bit RGB), the rows top .. top + count - 1
// counted from the picture's top, stored lowest row first as GL reads them.
using CBandReader = std::function<void(int top, int count, std::uint8_t* rgb)>;

// Writes a width x height picture as an 8-bit RGB PNG (libpng) through COutputFile
// (render/output_files.h): beside its place, then renamed over it, so that on any failure the
// old file stays as it was and nothing is left behind. named is COutputRules' (a name the user
// gave, whose link is followed, or one made up in a folder). False with the reason in error.
bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, bool named,
              std::string& error);
