// Reads camera lines of nine numbers (position, target, up) from a stream of bytes fed in chunks,
// in constant memory whatever the lines' length. Numbers follow the calculator's token rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/classic_decimal.h"

struct CBatchLine {
    std::int64_t number = 0;       // 1-based line number in the input
    std::int64_t tokens = 0;       // how many tokens the line held
    double values[9] = {};         // the first nine of them, converted
    // Those of the first nine that were not wholly a number or that no double holds, so that
    // the caller can say so; their text is cut to kNotedText bytes.
    struct Noted {
        int index;
        TokenReading reading;
        std::string text;
    };
    static constexpr std::size_t kNotedText = 40;
    std::vector<Noted> noted;
    // What follows the ninth token when it does not start like a number (a DEF name, a quoted
    // description), up to a '#' outside a string; cut at kMaxTail bytes, tailCut then set.
    static constexpr std::size_t kMaxTail = 4096;
    std::string tail;
    bool hasTail = false;
    bool tailCut = false;
};

// Tokens are separated by spaces, commas and tabs (spreadsheets and paste write tabs). A '#'
// outside a quoted string starts a comment, as in VRML. Blank lines (spaces and tabs only) and
// lines that are only a comment are skipped; a carriage return just before a line end is
// dropped. Every other line reaches the sink, whatever its token count, so the caller decides
// what a wrong line means.
class CBatchReader {
public:
    using Sink = std::function<void(const CBatchLine&)>;
    explicit CBatchReader(Sink sink) : sink_(std::move(sink)) {}

    void Feed(std::string_view chunk);
    // Ends the last line when the input does not end with a line break.
    void Finish();
    // Lines ended so far, blank and comment lines included.
    std::int64_t LineCount() const { return line_.number; }

private:
    // A whole line of at most nine plain numbers at p, its end at lineEnd (a line feed) handled at once;
    // false leaves everything as it was, for the character-by-character path.
    bool TakeQuickLine(const char* p, const char* lineEnd);
    void Take(char c);
    void TakeRun(std::string_view run);  // characters of one token, no separator among them
    void EndToken();
    void EndLine();
    void Note(TokenReading reading, double value, std::string_view text);
    void TakeTail(char c);

    Sink sink_;
    CBatchLine line_;
    CClassicDecimal number_;
    bool blank_ = true;        // only spaces and tabs so far on this line
    bool comment_ = false;
    bool inToken_ = false;
    bool pendingReturn_ = false;
    bool started_ = false;     // the current line has at least one character
    bool inString_ = false;    // in the tail, inside a quoted string
    bool escaped_ = false;     // just after a backslash in that string
    std::string tokenText_;    // the token's start when it is taken piece by piece
};
