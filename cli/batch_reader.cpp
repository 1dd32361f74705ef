/*
 * Splits fed bytes into lines and tokens one character at a time, keeping only the current line's
 * first nine values, so memory stays fixed whatever the input. A carriage return is held back
 * until the next byte shows whether it ends the line.
 */
#include "cli/batch_reader.h"

#include "geometry/tokens.h"

void CBatchReader::Feed(std::string_view chunk) {
    for (const char c : chunk) {
        if (c == '\n') {
            pendingReturn_ = false;
            EndLine();
            continue;
        }
        started_ = true;
        if (pendingReturn_) {
            // Not before a line end after all: an ordinary character.
            pendingReturn_ = false;
            Take('\r');
        }
        if (c == '\r') {
            pendingReturn_ = true;
            continue;
        }
        Take(c);
    }
}

void CBatchReader::Finish() {
    pendingReturn_ = false;
    if (started_) EndLine();
}

void CBatchReader::Take(char c) {
    if (comment_) return;
    if (blank_ && c != ' ' && c != '\t') {
        blank_ = false;
        if (c == '#') {
            comment_ = true;
            return;
        }
    }
    if (IsTokenSeparator(c)) {
        if (inToken_) EndToken();
        return;
    }
    if (!inToken_) {
        inToken_ = true;
        ++line_.tokens;
        number_.Reset();
    }
    // Tokens past the ninth are still counted but are not converted.
    if (line_.tokens <= 9) number_.Push(c);
}

void CBatchReader::EndToken() {
    inToken_ = false;
    if (line_.tokens <= 9) line_.values[line_.tokens - 1] = number_.Value();
}

void CBatchReader::EndLine() {
    if (inToken_) EndToken();
    ++line_.number;
    // The line number advances for blank and comment lines too, so the numbers reported match the
    // input.
    if (!blank_ && !comment_) sink_(line_);
    const std::int64_t number = line_.number;
    line_ = CBatchLine();
    line_.number = number;
    blank_ = true;
    comment_ = false;
    started_ = false;
}
