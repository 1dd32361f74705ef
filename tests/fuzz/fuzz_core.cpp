// Fuzzes the text parts of the core: vector parsing, the whole orientation computation and the
// batch line reader. Beyond "no crash, no sanitizer report" it checks the properties that must
// hold for any input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calc_core.h"
#include "cli/batch_reader.h"
#include "geometry/classic_decimal.h"
#include "geometry/vector3.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::size_t CountTokens(const std::string& text) {
    std::size_t count = 0;
    bool inToken = false;
    for (const char c : text) {
        if (c == ' ') {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++count;
        }
    }
    return count;
}

// A rewritten text of finite numbers reads back to the same text; "inf" and "nan" are outside
// the input syntax, so only the finite ones are checked.
void CheckRewriteIsStable(const std::string& rewritten) {
    if (rewritten.empty()) return;
    CVector3 v;
    Require(v.Parse(rewritten));
    if (rewritten.find("inf") != std::string::npos || rewritten.find("nan") != std::string::npos) return;
    Require(v.Format() == rewritten);
}

std::vector<CBatchLine> ReadBatch(std::string_view input, std::size_t split) {
    std::vector<CBatchLine> lines;
    CBatchReader reader([&](const CBatchLine& line) { lines.push_back(line); });
    reader.Feed(input.substr(0, split));
    reader.Feed(input.substr(split));
    reader.Finish();
    return lines;
}

bool SameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // One token converts the same whether it comes whole (with its direct path for plain
    // decimals) or a character at a time.
    const std::string_view token = input.substr(0, std::min<std::size_t>(size, 40));
    CClassicDecimal stepwise;
    for (const char c : token) stepwise.Push({&c, 1});
    Require(SameValue(ClassicDecimal(token), stepwise.Value()));

    // The input as one box's text.
    CVector3 v;
    if (v.Parse(input)) CheckRewriteIsStable(v.Format());

    // The input split at line breaks into the position, target and up boxes.
    CCalcCore calc;
    std::string* boxes[] = {&calc.m_strPosition, &calc.m_strTarget, &calc.m_strUp};
    std::size_t box = 0;
    for (const char c : input) {
        if (c == '\n' && box < 2) {
            ++box;
        } else {
            boxes[box]->push_back(c);
        }
    }
    calc.OnUpdate();
    for (const std::string* text : boxes) CheckRewriteIsStable(*text);
    Require(CountTokens(calc.m_strOrientation) == 4);
    Require(calc.m_strResult.find('\n') == std::string::npos);

    // The batch reader sees the same lines however the input is cut into chunks.
    const std::vector<CBatchLine> whole = ReadBatch(input, size);
    const std::vector<CBatchLine> cut = ReadBatch(input, size == 0 ? 0 : data[0] % size);
    Require(whole.size() == cut.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        Require(whole[i].number == cut[i].number && whole[i].tokens == cut[i].tokens);
        for (int k = 0; k < 9; ++k) Require(SameValue(whole[i].values[k], cut[i].values[k]));
    }
    return 0;
}
