// A rendered picture, handed to the PNG writer a band of rows at a time so that it is never
// held whole (a fresh picture-sized buffer costs more in page faults than the writing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Fills rgb with count rows of width * 3 bytes (8-bit RGB), the rows top .. top + count - 1
// counted from the picture's top, stored lowest row first as GL reads them.
using CBandReader = std::function<void(int top, int count, std::uint8_t* rgb)>;

// Writes a width x height picture as an 8-bit RGB PNG (libpng); false with the reason in
// error. A file (or the file a symbolic link names) is replaced as a scene is: the picture is
// written beside it and renamed over it once complete, so that on any failure the old file
// stays as it was and nothing is left behind. A device or a pipe is written straight into.
bool WritePng(int width, int height, const CBandReader& readBand, const std::string& path, std::string& error);

// Empty when a picture may go to path, else why not: path is one of the files given (the scene
// and the files it reads, following symbolic links), or an existing file that is not a PNG,
// unless force.
std::string RefusePictureTarget(const std::string& path, bool force, const std::vector<std::string>& read);
