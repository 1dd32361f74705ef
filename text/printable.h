// Text from outside (a file name, an unknown option, an environment variable) made safe to put
// in a one-line message. Shared by both programs: standard library only.
#pragma once

#include <string>
#include <string_view>

// Control characters become "\x1b"-style escapes, so that a name cannot send escape sequences
// to the terminal: bytes below 0x20, DEL, and the C1 controls U+0080 to U+009F in UTF-8.
std::string Printable(std::string_view text);
