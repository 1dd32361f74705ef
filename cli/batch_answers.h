// What one batch line gives: its answer, or what is wrong with it. The same for the streaming
// reader and for the blocks answered on several threads, so both write the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/answer_writer.h"
#include "camera/batch_reader.h"
#include "cli/options.h"

class CBatchAnswers {
public:
    explicit CBatchAnswers(const CCliOptions& options);

    // Appends the line's answer to out and returns true, or returns false with problem set to
    // the messages (without the "ovix-cli: line N: " in front, one a line). An answered line
    // may leave warnings in problem: what the calculator guessed (errors with --strict).
    bool Answer(const CBatchLine& line, std::string& out, std::string& problem);

private:
    bool inverse_;
    bool strict_;
    bool precise_;  // --digits: the precise solver, whose fallbacks the warnings name
    int decimals_;
    CAnswerWriter writer_;
};

// Each of the messages' lines on standard error, as "ovix-cli: line N: " and the line.
void ReportLineMessages(std::int64_t line, const std::string& text);
