// Reads camera lines of nine numbers (position, target, up) from a stream of bytes fed in chunks,
// in constant memory whatever the lines' length. Numbers follow the calculator's token rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "geometry/classic_decimal.h"

struct CBatchLine {
    std::int64_t number = 0;       // 1-based line number in the input
    std::int64_t tokens = 0;       // how many tokens the line held
    double values[9] = {};         // the first nine of them, converted
};

// Blank lines (spaces and tabs only) and lines whose first non-blank character is '#' are
// skipped; a carriage return just before a line end is dropped. Every other line reaches the
// sink, whatever its token count, so the caller decides what a wrong line means.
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

    Sink sink_;
    CBatchLine line_;
    CClassicDecimal number_;
    bool blank_ = true;        // only spaces and tabs so far on this line
    bool comment_ = false;
    bool inToken_ = false;
    bool pendingReturn_ = false;
    bool started_ = false;     // the current line has at least one character
};
