#include "camera/batch_reader.h"

#include <array>
#include <cmath>
#include <cstring>

#include "geometry/tokens.h"

namespace {

constexpr bool IsBatchSeparator(char c) { return IsTokenSeparator(c) || c == '\t'; }

// What a number token may start with; after nine tokens anything else begins the tail.
constexpr bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Where a run of token characters stops: a separator or a character the line logic looks at.
constexpr auto kEndsRun = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', ',', '\t', '#', '\n', '\r'}) table[c] = true;
    return table;
}();

bool EndsRun(char c) { return kEndsRun[static_cast<unsigned char>(c)]; }

}  // namespace

void CBatchReader::Feed(std::string_view chunk) {
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        if (!started_) {
            // At a line start: the usual line, complete in this chunk, goes in one pass.
            const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (lineEnd != nullptr && TakeQuickLine(p, static_cast<const char*>(lineEnd))) {
                p = static_cast<const char*>(lineEnd) + 1;
                continue;
            }
        }
        const char c = *p;
        if (c == '\n') {
            pendingReturn_ = false;
            EndLine();
            ++p;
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
            ++p;
            continue;
        }
        if (comment_) {
            const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = lineEnd ? static_cast<const char*>(lineEnd) : end;
            continue;
        }
        if (line_.hasTail || c == '#' || IsBatchSeparator(c) ||
            (!inToken_ && line_.tokens == 9 && !StartsNumber(c))) {
            Take(c);
            ++p;
            continue;
        }
        blank_ = false;
        // The common case: a run of token characters handed over at once, and when it is a whole
        // token (ended by a separator or the line end in this chunk) converted on the spot.
        const char* const run = p;
        while (p < end && !EndsRun(*p)) ++p;
        const std::string_view piece(run, static_cast<std::size_t>(p - run));
        if (!inToken_ && p < end && *p != '\r') {
            if (++line_.tokens <= 9) {
                TokenReading reading;
                const double value = ClassicDecimal(piece, reading);
                line_.values[line_.tokens - 1] = value;
                Note(reading, value, piece);
            }
        } else {
            TakeRun(piece);
        }
    }
}

bool CBatchReader::TakeQuickLine(const char* p, const char* lineEnd) {
    // Up to nine tokens (the slots after them stay zero, as on the general path); a carriage
    // return before the line feed ends the line as well; the line feed (or that
    // return) stops every digit run, so no bound is checked inside the tokens.
    const char* const last = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    CBatchLine line;
    int count = 0;
    for (;;) {
        while (IsTokenSeparator(*p)) ++p;
        if (p == last) break;
        if (count == 9) return false;
        p = QuickDecimalAt(p, line.values[count]);
        if (p == nullptr || !(IsTokenSeparator(*p) || p == last)) return false;
        ++count;
    }
    if (count == 0) return false;  // blank lines and lines of separators: the general path decides
    line.tokens = count;
    line.number = ++line_.number;
    sink_(line);
    return true;
}

void CBatchReader::Finish() {
    pendingReturn_ = false;
    if (started_) EndLine();
}

void CBatchReader::Take(char c) {
    if (comment_) return;
    if (line_.hasTail) {
        TakeTail(c);
        return;
    }
    if (c == '#') {
        if (inToken_) EndToken();
        comment_ = true;
        return;
    }
    if (IsBatchSeparator(c)) {
        if (c == ',') blank_ = false;
        if (inToken_) EndToken();
        return;
    }
    blank_ = false;
    if (!inToken_ && line_.tokens == 9 && !StartsNumber(c)) {
        line_.hasTail = true;
        TakeTail(c);
        return;
    }
    TakeRun({&c, 1});
}

void CBatchReader::TakeTail(char c) {
    if (inString_) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            inString_ = false;
        }
    } else if (c == '#') {
        comment_ = true;
        return;
    } else if (c == '"') {
        inString_ = true;
    }
    if (line_.tail.size() < CBatchLine::kMaxTail) {
        line_.tail += c;
    } else {
        line_.tailCut = true;
    }
}

void CBatchReader::Note(TokenReading reading, double value, std::string_view text) {
    if (reading == TokenReading::kNumber && std::isfinite(value)) return;
    line_.noted.push_back({static_cast<int>(line_.tokens - 1), reading,
                           std::string(text.substr(0, CBatchLine::kNotedText))});
}

void CBatchReader::TakeRun(std::string_view run) {
    if (!inToken_) {
        inToken_ = true;
        ++line_.tokens;
        number_.Reset();
        tokenText_.clear();
    }
    if (line_.tokens <= 9) {
        number_.Push(run);
        if (tokenText_.size() < CBatchLine::kNotedText) {
            tokenText_.append(run.substr(0, CBatchLine::kNotedText - tokenText_.size()));
        }
    }
}

void CBatchReader::EndToken() {
    inToken_ = false;
    if (line_.tokens <= 9) {
        const double value = number_.Value();
        line_.values[line_.tokens - 1] = value;
        Note(number_.Reading(), value, tokenText_);
    }
}

void CBatchReader::EndLine() {
    if (inToken_) EndToken();
    ++line_.number;
    if (!blank_) sink_(line_);
    const std::int64_t number = line_.number;
    line_ = CBatchLine();
    line_.number = number;
    blank_ = true;
    comment_ = false;
    started_ = false;
    inString_ = false;
    escaped_ = false;
}
