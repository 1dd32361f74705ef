// The key cameras of a tour, read from a file or standard input as batch lines are, and checked
// as batch cameras are. Read by ovix-cli's tours and by the renderer's tour frames alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "camera/tour_path.h"

// Lines of nine numbers (position, target, up); blank lines and '#' comments skipped. What the
// calculator would guess is a warning (an error with strict), a position equal to its target an
// error: the camera has nowhere to look. Each message is handed to say as one line ("line N:
// ...", "cannot open 'keys': ..."), for the caller to write; file "" or "-" is standard input.
// Returns 0 with keys set; 1 when a key is wrong or there are fewer than two; 2 when the file
// cannot be opened or read. lines gets each key's line number.
int ReadTourKeys(const std::string& file, bool strict, std::vector<CTourKey>& keys, std::vector<long long>& lines,
                 const std::function<void(const std::string&)>& say);
