// The rule every output keeps: it never goes over a file the scene reads.
#pragma once

#include <string>
#include <vector>

// Empty when path is none of the files in read (the scene first, then the files it reads; the
// same file by any name, symbolic links followed); else why not: "it is the scene file itself",
// "the scene reads it (FILE)".
std::string ReadByTheScene(const std::string& path, const std::vector<std::string>& read);
