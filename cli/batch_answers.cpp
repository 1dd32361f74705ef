#include "cli/batch_answers.h"

CBatchAnswers::CBatchAnswers(const CCliOptions& options)
    : inverse_(options.inverse), writer_(options) {}

bool CBatchAnswers::Answer(const CBatchLine& line, std::string& out, std::string& problem) {
    const double* v = line.values;
    if (line.tokens != (inverse_ ? 4 : 9)) {
        problem = std::string("expected ") + (inverse_ ? "four" : "nine") + " numbers, got " +
                  std::to_string(line.tokens);
        return false;
    }
    if (inverse_) {
        const std::string_view wrong = writer_.AppendInverse(out, CAxisAngle(v[0], v[1], v[2], v[3]));
        if (wrong.empty()) return true;
        problem = "orientation: " + std::string(wrong);
        return false;
    }
    writer_.AppendCamera(out, CVector3(v[0], v[1], v[2]), CVector3(v[3], v[4], v[5]),
                         CVector3(v[6], v[7], v[8]));
    return true;
}
