// The VRML97 text that Coin is given, made safe to read before Coin sees it: nesting deeper than
// Coin's recursive reader can take is cut off, and every URL of a field named url (and of
// Background's frontUrl ... bottomUrl) passes through the caller, who opens the files itself. Standard library only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// What stands in the text for one URL: usually the file it names, checked; empty to leave it
// out. nodeType is the type written before the innermost '{' ("ImageTexture", a PROTO's name).
using CUrlCheck = std::function<std::string(std::string_view nodeType, const std::string& url)>;

struct CGuardedText {
    std::string text;
    bool cut = false;  // something nested deeper than maxNesting was left out
};

// maxNesting counts braces and brackets together ("Group { children [" is two). The URLs of an
// Anchor are kept (Coin never opens them); a Script's are left out (a picture needs no script).
CGuardedText GuardVrmlText(std::string_view text, int maxNesting, const CUrlCheck& check);
