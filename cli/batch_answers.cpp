/*
 * Answers one batch line, or says what is wrong with it. The token count is checked first, then
 * the optional DEF name and description after the numbers, then each noted number and the whole
 * camera, and only then does CAnswerWriter write the answer. Errors, and with --strict warnings
 * too, leave the line unanswered. Warnings alone come back beside an answer.
 */
#include "cli/batch_answers.h"

#include <cmath>
#include <cstdio>

#include "camera/camera_notes.h"
#include "text/node_name.h"
#include "text/one_line_text.h"
#include "cli/output.h"
#include "text/printable.h"

namespace {

bool IsTailSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The text after the nine numbers: "DEF Name" and a quoted string in VRML's syntax (a backslash
// takes the next character as it is), each at most once, in either order.
std::string ReadNames(std::string_view tail, bool cut, CLineNames& names) {
    // A tail longer than kMaxTail is refused whole, without reading the part that was kept.
    if (cut) return "more than " + std::to_string(CBatchLine::kMaxTail) + " bytes after the nine numbers";
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < tail.size() && IsTailSeparator(tail[i])) ++i;
    };
    const auto word = [&] {
        const std::size_t start = i;
        while (i < tail.size() && !IsTailSeparator(tail[i]) && tail[i] != '"') ++i;
        return tail.substr(start, i - start);
    };
    for (skip(); i < tail.size(); skip()) {
        if (tail[i] == '"') {
            if (names.description) return "two descriptions after the numbers";
            std::string text;
            bool closed = false;
            for (++i; i < tail.size(); ++i) {
                if (tail[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A backslash at the very end is kept as text. For example, a tail of quote, a,
                // backslash, quote reads its last quote as text and is refused as unclosed.
                if (tail[i] == '\\' && i + 1 < tail.size()) ++i;
                text += tail[i];
            }
            if (!closed) return "the description has no closing '\"'";
            if (const std::string problem = OneLineTextProblem(text); !problem.empty()) {
                return "description: " + problem;
            }
            names.description = std::move(text);
            continue;
        }
        const std::string_view token = word();
        // Anything that is neither a quote nor the word DEF is refused, with the token made
        // printable for the message.
        if (token != "DEF") {
            return "after the nine numbers, expected DEF Name or a quoted description, got '" +
                   Printable(token) + "'";
        }
        if (names.defName) return "two DEF names after the numbers";
        skip();
        // word() stops at a quote, so DEF directly followed by a quote gives an empty name.
        const std::string_view name = word();
        if (name.empty()) return "DEF needs a name";
        if (const std::string problem = NameProblem(name); !problem.empty()) return problem;
        names.defName = std::string(name);
    }
    return {};
}

// Line breaks go between the messages and never after the last, the form ReportLineMessages
// splits.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

CBatchAnswers::CBatchAnswers(const CCliOptions& options)
    : inverse_(options.inverse), strict_(options.strict), precise_(options.precise), decimals_(options.decimals), writer_(options) {}

bool CBatchAnswers::Answer(const CBatchLine& line, std::string& out, std::string& problem) {
    problem.clear();
    const double* v = line.values;
    // An inverse line needs four numbers (an axis and an angle), a camera line nine. A wrong count
    // fails before the tail or any value is looked at.
    if (line.tokens != (inverse_ ? 4 : 9)) {
        problem = std::string("expected ") + (inverse_ ? "four" : "nine") + " numbers, got " +
                  std::to_string(line.tokens);
        return false;
    }
    CLineNames names;
    if (line.hasTail) {
        problem = ReadNames(line.tail, line.tailCut, names);
        if (!problem.empty()) return false;
    }
    CCameraNotes notes;
    static constexpr const char* kBoxes[] = {"position", "target", "up"};
    for (const CBatchLine::Noted& token : line.noted) {
        // Tokens 0 to 2 belong to position, 3 to 5 to target and 6 to 8 to up; in inverse mode all
        // of them belong to the orientation.
        NoteToken(inverse_ ? "orientation" : kBoxes[token.index / 3], token.text, token.reading,
                  v[token.index], decimals_, notes);
    }
    const CVector3 position(v[0], v[1], v[2]), target(v[3], v[4], v[5]), up(v[6], v[7], v[8]);
    // The whole camera is checked only when every number passed, and never for an inverse line.
    if (!inverse_ && notes.errors.empty()) NoteCamera(position, target, up, precise_, notes);
    if (!notes.errors.empty() || (strict_ && !notes.warnings.empty())) {
        notes.errors.insert(notes.errors.end(), notes.warnings.begin(), notes.warnings.end());
        problem = Joined(notes.errors);
        return false;
    }
    problem = Joined(notes.warnings);
    if (inverse_) {
        const std::string_view wrong = writer_.AppendInverse(out, CAxisAngle(v[0], v[1], v[2], v[3]));
        if (wrong.empty()) return true;
        if (!problem.empty()) problem += '\n';
        problem += "orientation: " + std::string(wrong);
        return false;
    }
    // Names go to the writer only when the line had a tail, so a bare line can still take the
    // plain path.
    writer_.AppendCamera(out, position, target, up, line.hasTail ? &names : nullptr);
    return true;
}

void ReportLineMessages(std::int64_t line, const std::string& text) {
    std::size_t from = 0;
    // The <= test makes an empty text, or one ending in a line break, report a last empty line.
    // For example, a then a line break gives a and then an empty line.
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        ErrorMessage("ovix-cli: line %lld: %.*s\n", static_cast<long long>(line),
                     static_cast<int>(to - from), text.data() + from);
        from = to + 1;
    }
}
