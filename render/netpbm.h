// Netpbm's greymaps and pixmaps (PGM and PPM, plain and raw), which simage does not read: the
// few lines of a decoder, bounded as image viewers bound what they decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CNetpbmImage {
    int width = 0;
    int height = 0;
    int channels = 0;                 // 1 for PGM, 3 for PPM
    std::vector<std::uint8_t> pixels;  // rows from the top, 8 bits a sample
};

inline constexpr int kMaxNetpbmSide = 8192;  // as for every texture

// True when bytes start like a PGM or PPM (P2, P3, P5, P6).
bool LooksLikeNetpbm(std::string_view bytes);
// False with why set when the file is not a well-formed PGM or PPM, or is larger than
// kMaxNetpbmSide on a side.
bool DecodeNetpbm(std::string_view bytes, CNetpbmImage* image, std::string* why);
