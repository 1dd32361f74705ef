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
#include <utility>
#include <vector>

#include "calc/calc_core.h"
#include "calc/camera_frame.h"
#include "calc/precise_orientation.h"
#include "calc/viewpoint_writer.h"
#include "camera/batch_reader.h"
#include "text/one_line_text.h"
#include "cli/options.h"
#include "geometry/axis_angle.h"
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
void CheckRewriteIsStable(const std::string& rewritten, int decimals) {
    if (rewritten.empty()) return;
    CVector3 v;
    Require(v.Parse(rewritten));
    if (rewritten.find("inf") != std::string::npos || rewritten.find("nan") != std::string::npos) return;
    Require(v.Format(decimals) == rewritten);
}

// Undoes the VRML string escapes; false when a backslash escapes nothing or a quote is bare.
bool UnescapeVrml(std::string_view quoted, std::string& text) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"') return false;
        if (c == '\\') {
            if (i + 2 >= quoted.size()) return false;
            c = quoted[++i];
        }
        text += c;
    }
    return true;
}

// Undoes the five XML entities; false on a bare '&', '<' or quote.
bool UnescapeXml(std::string_view value, std::string& text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '<' || c == '\'' || c == '"') return false;
        if (c != '&') {
            text += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& [entity, plain] : kEntities) {
            if (value.substr(i, entity.size()) == entity) {
                text += plain;
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

// The input as command-line arguments split at NUL bytes: whatever the options parse to, a
// description that passes the check comes back unchanged from both Viewpoint forms.
void CheckOptions(std::string_view input) {
    std::vector<std::string> args = {"ovix-cli"};
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0') {
            args.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CCliOptions options;
    if (!ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options).empty()) return;
    Require(options.decimals >= 0 && options.decimals <= 17);
    if (options.fieldOfView) Require(*options.fieldOfView > 0.0 && *options.fieldOfView < 3.1415927);
    if (!options.description) return;
    const std::string& description = *options.description;
    Require(OneLineTextProblem(description).empty());
    Require(description.find_first_of("\n\r") == std::string::npos);

    CViewpointFields fields;
    fields.position = "0 0 10";
    fields.orientation = "1 0 0 0";
    fields.description = description;
    std::string vrml;
    AppendVrmlViewpoint(vrml, fields);
    const std::string_view prefix = "Viewpoint { position 0 0 10 orientation 1 0 0 0 description ";
    Require(vrml.starts_with(prefix) && vrml.ends_with(" }"));
    std::string back;
    Require(UnescapeVrml(std::string_view(vrml).substr(prefix.size(), vrml.size() - prefix.size() - 2), back));
    Require(back == description);

    std::string x3d;
    AppendX3dViewpoint(x3d, fields);
    const std::string_view open = "<Viewpoint position='0 0 10' orientation='1 0 0 0' description='";
    Require(x3d.starts_with(open) && x3d.ends_with("'/>"));
    back.clear();
    Require(UnescapeXml(std::string_view(x3d).substr(open.size(), x3d.size() - open.size() - 3), back));
    Require(back == description);
}

// The input as an orientation for --inverse: a usable one gives a unit direction and up at right
// angles.
void CheckCameraFrame(std::string_view input) {
    CAxisAngle orientation;
    if (!orientation.Parse(input)) return;
    // Any finite axis that is not zero: its normalization is scaled, so no length is too small or large.
    const CVector3& a = orientation.axis;
    if (!HasAxis(orientation) || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z) ||
        !(std::fabs(orientation.angle) < 1e6)) {
        return;
    }
    const CCameraFrame frame = CameraFrame(orientation);
    Require(std::fabs(frame.direction.Length() - 1.0) < 1e-9);
    Require(std::fabs(frame.up.Length() - 1.0) < 1e-9);
    Require(std::fabs(frame.direction.Dot(frame.up)) < 1e-9);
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
    TokenReading reading;
    Require(SameValue(ClassicDecimal(token, reading), stepwise.Value()) && reading == stepwise.Reading());

    // The input as one box's text, written with the window's two decimals and with the count of
    // decimals --digits would choose.
    const int decimals = size == 0 ? 2 : data[size - 1] % 18;
    CVector3 v;
    if (v.Parse(input)) {
        CheckRewriteIsStable(v.Format(), 2);
        CheckRewriteIsStable(v.Format(decimals), decimals);
    }
    CheckOptions(input);
    CheckCameraFrame(input);

    // The input split at line breaks into the position, target and up boxes.
    CCalcCore calc;
    calc.m_nDecimals = decimals;
    std::string* boxes[] = {&calc.m_strPosition, &calc.m_strTarget, &calc.m_strUp};
    std::size_t box = 0;
    for (const char c : input) {
        if (c == '\n' && box < 2) {
            ++box;
        } else {
            boxes[box]->push_back(c);
        }
    }
    CVector3 camera[3];
    const bool parsed = camera[0].Parse(calc.m_strPosition) && camera[1].Parse(calc.m_strTarget) &&
                        camera[2].Parse(calc.m_strUp);
    calc.OnUpdate();
    for (const std::string* text : boxes) CheckRewriteIsStable(*text, decimals);
    Require(CountTokens(calc.m_strOrientation) == 4);
    // The precise solver gives a unit axis and an angle from 0 to pi for every camera, falling
    // back where there is no answer, whatever the numbers.
    if (parsed) {
        const CAxisAngle precise = PreciseOrientation(camera[0], camera[1], camera[2]);
        Require(std::fabs(precise.axis.Length() - 1.0) < 1e-12);
        Require(precise.angle >= 0.0 && precise.angle <= 3.1415926535897933);
    }
    Require(calc.m_strResult.find('\n') == std::string::npos);

    // The batch reader sees the same lines however the input is cut into chunks.
    const std::vector<CBatchLine> whole = ReadBatch(input, size);
    const std::vector<CBatchLine> cut = ReadBatch(input, size == 0 ? 0 : data[0] % size);
    Require(whole.size() == cut.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        Require(whole[i].number == cut[i].number && whole[i].tokens == cut[i].tokens);
        for (int k = 0; k < 9; ++k) Require(SameValue(whole[i].values[k], cut[i].values[k]));
        // What is said about the line (its guesses, its names) does not depend on the chunks either.
        Require(whole[i].hasTail == cut[i].hasTail && whole[i].tail == cut[i].tail &&
                whole[i].tailCut == cut[i].tailCut && whole[i].noted.size() == cut[i].noted.size());
        for (std::size_t k = 0; k < whole[i].noted.size(); ++k) {
            const CBatchLine::Noted &a = whole[i].noted[k], &b = cut[i].noted[k];
            Require(a.index == b.index && a.reading == b.reading && a.text == b.text);
        }
    }
    return 0;
}
