// A picture's --size as the renderer's commands take it: WIDTHxHEIGHT, each a whole number from
// 1 to kMaxPictureSide.
#pragma once

#include <string_view>

inline constexpr int kMaxPictureSide = 8192;

// False, the two left as they were or half set, when text is not such a size.
bool ReadPictureSize(std::string_view text, int& width, int& height);
