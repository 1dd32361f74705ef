// Checks a text that must go on the one output line as it is, such as a Viewpoint description.
#pragma once

#include <string>
#include <string_view>

// Empty when text is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF)
// with no control character (C0, DEL, C1), no line or paragraph separator and neither U+FFFE
// nor U+FFFF (which XML does not allow); else the reason.
std::string OneLineTextProblem(std::string_view text);
