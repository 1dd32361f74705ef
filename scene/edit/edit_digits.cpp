/*
 * Works out how many decimals numbers were written with and how many a number written back gets.
 * TokenDecimals parses one token as sign, digits, fraction and exponent. TextDecimals,
 * MostDecimals, SceneDecimals and ViewpointDecimals fold it over triples, fields and the scene's
 * Viewpoints. SceneNumber and SceneOrientation format values, the latter by trying more decimals
 * until the camera stays within tolerance. WithoutTrailingZeros trims typed text.
 */
#include "scene/edit/edit_digits.h"

#include <algorithm>
#include <cmath>

#include "geometry/format_number.h"
#include "geometry/tokens.h"
#include "scene/model/viewpoint_world.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field's value as written: white space of any kind and commas separate its numbers.
template <typename Visit>
void ForEachFieldNumber(std::string_view text, Visit visit) {
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        // Runs of separators give no empty tokens: "1,, 2" visits "1" and "2" only.
        if (i > start) visit(text.substr(start, i - start));
    }
}

}  // namespace

int TokenDecimals(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t wholeStart = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    // Digits may stand before or after the point; "." or "-" alone has none and counts 0.
    bool digits = i > wholeStart;
    long long fraction = 0;
    if (i < token.size() && token[i] == '.') {
        ++i;
        const std::size_t start = i;
        while (i < token.size() && IsDigit(token[i])) ++i;
        fraction = static_cast<long long>(i - start);
        digits = digits || fraction > 0;
    }
    if (!digits) return 0;
    long long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        const bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < token.size() && IsDigit(token[i]) && exponent < 1000) exponent = exponent * 10 + (token[i++] - '0');
        while (i < token.size() && IsDigit(token[i])) ++i;
        // "1e" or "1e-" with no exponent digits is no number.
        if (i == start) return 0;
        if (negative) exponent = -exponent;
    }
    // Anything left over, as in "1.5x", makes the token no plain number.
    if (i != token.size()) return 0;
    // Example: "1.5e-3" has fraction 1 and exponent -3, so 1 - (-3) = 4; "1500e2" gives 0 - 2,
    // clamped to 0.
    return static_cast<int>(std::clamp(fraction - exponent, 0LL, 17LL));
}

std::vector<int> TextDecimals(std::string_view text) {
    std::vector<int> decimals;
    ForEachToken(text, [&](std::string_view token) {
        decimals.push_back(TokenDecimals(token));
        return true;
    });
    return decimals;
}

int MostDecimals(std::string_view text) {
    const std::vector<int> decimals = TextDecimals(text);
    return decimals.empty() ? 0 : *std::max_element(decimals.begin(), decimals.end());
}

std::string SceneNumber(double value, int decimals) {
    std::string number = FormatNumber(value, decimals);
    // When the text holds only '-', '0' and '.', as in "-0.00", the sign is dropped.
    if (number[0] == '-' && number.find_first_not_of("-0.") == std::string::npos) number.erase(0, 1);
    return number;
}

std::string SceneOrientation(const CAxisAngle& exact) {
    // The exact orientation, with an identity affine and a zero position, is the camera to match.
    const CWorldCamera want = WorldCamera(CAffine{}, {}, exact);
    std::string text;
    // If no count from 2 to 17 meets the tolerance, text keeps the 17-decimal form.
    for (int decimals = 2; decimals <= 17; ++decimals) {
        text = SceneNumber(exact.axis.x, decimals) + ' ' + SceneNumber(exact.axis.y, decimals) + ' ' +
               SceneNumber(exact.axis.z, decimals) + ' ' + SceneNumber(exact.angle, decimals);
        CAxisAngle written;
        // Parsing the text back measures the rounding that would actually be written.
        written.Parse(text);
        const CWorldCamera got = WorldCamera(CAffine{}, {}, written);
        if (got.direction.Subtract(want.direction).Length() < kOrientationTolerance &&
            got.up.Subtract(want.up).Length() < kOrientationTolerance) {
            break;
        }
    }
    return text;
}

int SceneDecimals(const CSceneModel& model) {
    int decimals = 2;
    for (const CViewpointNode& node : model.nodes) {
        for (const CWrittenField* field : {&node.position, &node.orientation, &node.fieldOfView}) {
            // Only fields marked both present and held are counted.
            if (!field->present || !field->held) continue;
            ForEachFieldNumber(field->value, [&](std::string_view token) {
                decimals = std::max(decimals, TokenDecimals(token));
            });
        }
    }
    return std::min(decimals, 9);
}

int ViewpointDecimals(const CSceneModel& model, int number, double targetDistance) {
    // number is 1-based into places, whose entry names the node; it must be in range.
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(model.places[static_cast<std::size_t>(number - 1)].node)];
    int orientation = 0;
    if (node.orientation.present && node.orientation.held) {
        ForEachFieldNumber(node.orientation.value, [&](std::string_view token) {
            orientation = std::max(orientation, TokenDecimals(token));
        });
    }
    // Position and Target each off by up to sqrt(3)/2 of the last decimal turn the view by up to
    // sqrt(3) * 10^-d / distance: one decimal finer than the orientation, over that.
    const double distance = targetDistance > 0 && std::isfinite(targetDistance) ? targetDistance : 10;
    const int over = std::max(0, static_cast<int>(std::ceil(std::log10(std::sqrt(3.0) / distance))));
    // Example: an orientation written with 3 decimals at distance 0.1 gives 3 + 1 + 2 = 6. That
    // beats a SceneDecimals of 2, and the result is capped at 9.
    return std::min(9, std::max(SceneDecimals(model), orientation + 1 + over));
}

std::string WithoutTrailingZeros(std::string_view text) {
    std::string out;
    ForEachToken(text, [&](std::string_view token) {
        std::string number(token);
        const std::size_t point = number.find('.');
        // Tokens with an exponent, such as "1.50e3", are left as typed.
        if (point != std::string::npos && number.find_first_of("eE") == std::string::npos) {
            // Example: for "0.13500", the last non-zero is '5' at 4, so cutting at 5 gives
            // "0.135". For "2.000", the cut falls after the '.', giving "2.", and the next line
            // drops the point.
            number.erase(std::max(number.find_last_not_of('0') + 1, point));
            if (number.back() == '.') number.pop_back();
            // ".0" trims to "" and "-.0" to "-", and both become "0".
            if (number.empty() || number == "-" || number == "+") number = "0";  // ".0"
        }
        if (!out.empty()) out += ' ';
        out += number;
        return true;
    });
    return out;
}
