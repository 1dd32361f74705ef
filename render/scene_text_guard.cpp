/*
 * Copies VRML97 text through one pass of a character scanner, changing only two things: it drops
 * whatever lies deeper than maxNesting braces and brackets, and it replaces each string in a url
 * field (and in Background's six picture fields) with whatever the caller's check returns. A stack
 * of open braces and brackets tracks which node type each string belongs to. A small url state
 * tracks whether the strings being read are url values. Comments, spacing and all other text are
 * copied unchanged, except inside a part that is left out.
 */
#include "render/scene_text_guard.h"

#include <vector>

namespace {

// Commas count as white space, as VRML97 treats them.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Background's six pictures are named as url is.
bool IsBackgroundUrl(std::string_view word) {
    return word == "frontUrl" || word == "backUrl" || word == "leftUrl" || word == "rightUrl" || word == "topUrl" ||
           word == "bottomUrl";
}

// A word stops at any delimiter, so "url[" splits into the word url and its bracket.
bool EndsWord(char c) {
    return IsSpace(c) || c == '"' || c == '#' || c == '{' || c == '}' || c == '[' || c == ']';
}

// From the opening quote at text[at]: the string's value without its escapes, and where it ends
// (just past the closing quote, or the end of the text).
std::size_t ReadString(std::string_view text, std::size_t at, std::string& value) {
    value.clear();
    // Example: for the text "a\"b" starting at 0, value becomes a"b and the result is 6, just past
    // the closing quote.
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i++];
    }
    return i < text.size() ? i + 1 : i;
}

// Re-escapes quote and backslash, so a checked path survives being read by Coin.
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

CGuardedText GuardVrmlText(std::string_view text, int maxNesting, const CUrlCheck& check) {
    CGuardedText out;
    out.text.reserve(text.size());
    std::vector<std::string> open;  // per brace or bracket: the node type of a brace, "" else
    std::string lastWord;
    // After the word url: 1 waiting for its value, 2 inside its [ ].
    int urlState = 0;
    // This is the stack size when the url's bracket opened; the matching close bracket ends the
    // list.
    std::size_t urlDepth = 0;
    int skipping = 0;  // depth inside a part that is left out
    std::string value;

    // Skips the brackets' empty entries, so a string inside children [ ... ] still belongs to the
    // enclosing node.
    auto currentType = [&open]() -> std::string {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (!it->empty()) return *it;
        }
        return {};
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            std::size_t end = i;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
            if (skipping == 0) out.text.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '"') {
            const std::size_t end = ReadString(text, i, value);
            if (skipping == 0) {
                // An Anchor's value is kept as written, and a Script's becomes "".
                if (urlState != 0) {
                    const std::string type = currentType();
                    if (type == "Anchor") {
                        out.text.append(text.substr(i, end - i));
                    } else {
                        out.text += Quoted(type == "Script" ? std::string() : check(type, value));
                    }
                    // A single value without brackets ends the url field.
                    if (urlState == 1) urlState = 0;
                } else {
                    out.text.append(text.substr(i, end - i));
                }
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            if (skipping > 0) {
                ++skipping;
            } else if (static_cast<int>(open.size()) >= maxNesting) {
                out.cut = true;
                skipping = 1;
                out.text += c;
            } else {
                // A brace with no word before it gets the type "?".
                open.push_back(c == '{' ? (lastWord.empty() ? std::string("?") : lastWord) : std::string());
                out.text += c;
                if (urlState == 1 && c == '[') {
                    urlState = 2;
                    urlDepth = open.size();
                } else {
                    urlState = 0;
                }
            }
            lastWord.clear();
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (skipping > 0) {
                if (--skipping == 0) out.text += c;
            } else {
                // A url left waiting, or the close of the url's own list, ends the url state.
                if (urlState == 1 || (urlState == 2 && open.size() == urlDepth)) urlState = 0;
                if (!open.empty()) open.pop_back();
                out.text += c;
            }
            lastWord.clear();
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            if (skipping == 0) out.text += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !EndsWord(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (skipping == 0) {
            out.text.append(word);
            // After url, a word such as IS means no string value follows.
            if (urlState == 1) urlState = 0;  // url IS something, or a declaration's name
            if (urlState == 0 && (word == "url" || (IsBackgroundUrl(word) && currentType() == "Background"))) {
                urlState = 1;
            }
            lastWord = word;
        }
        i = end;
    }
    return out;
}
