// One Unicode code point appended to a string as UTF-8, for text decoded from other encodings
// (UTF-16, Latin-1) on its way to readers of UTF-8. Standard library only.
#pragma once

#include <cstdint>
#include <string>

// cp must be a scalar value (at most 0x10FFFF, no surrogate): the callers decode and check it.
void AppendUtf8(std::string& out, std::uint32_t cp);
