/*
 * Holds the calculator's computation on its text members. SetDefaults fills the boxes and builds
 * the result, and OnUpdate takes the shown texts through ExchangeTexts, parses and rewrites the
 * three inputs, picks one of two orientation solvers, formats the orientation, builds the one-line
 * VRML Viewpoint and shows the texts again. Shortened and ReadVector keep every rewritten number
 * in the same format, so the boxes and the result line agree.
 */
#include "calc/calc_core.h"

#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "calc/viewpoint_writer.h"
#include "geometry/vector3.h"

namespace {

// Also the orientation whenever any input fails to parse.
constexpr const char* kNoOrientation = "0 1 0 0";

// Numbers written in the number format, each without the zeros after its last significant
// decimal, and "-0" as "0".
std::string Shortened(const std::string& numbers) {
    std::string out;
    std::size_t from = 0;
    while (from < numbers.size()) {
        std::size_t to = numbers.find(' ', from);
        if (to == std::string::npos) to = numbers.size();
        std::string number = numbers.substr(from, to - from);
        // Only numbers with a decimal point lose trailing zeros, so "10" stays "10" while "0.50"
        // becomes "0.5" and "2.00" becomes "2." and then "2".
        if (number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.') number.pop_back();
        }
        // A negative value that rounds to zero, such as "-0.00", is "-0" after the trimming above.
        if (number == "-0") number = "0";
        out += (out.empty() ? "" : " ") + number;
        // At the last number to equals the size, so from passes it and the loop ends; an empty
        // text gives an empty result.
        from = to + 1;
    }
    return out;
}

// Rewrites text in the number format; clears it when it does not hold three numbers.
bool ReadVector(std::string& text, CVector3& value, int decimals, bool shortNumbers) {
    const bool ok = value.Parse(text);
    // A failed box is cleared, and Shortened leaves the empty text empty.
    text = ok ? value.Format(decimals) : std::string();
    if (shortNumbers) text = Shortened(text);
    return ok;
}

}  // namespace

void CCalcCore::SetDefaults() {
    m_strPosition = "0 0 10";
    m_strTarget = "0 0 0";
    m_strUp = "0 1 0";
    m_strOrientation = kNoOrientation;
    BuildResult();
}

void CCalcCore::ComputeOrientation() {
    CVector3 position, target, up;
    const bool okPosition = ReadVector(m_strPosition, position, m_nDecimals, m_bShortNumbers);
    const bool okTarget = ReadVector(m_strTarget, target, m_nDecimals, m_bShortNumbers);
    // Shows the up as typed, not as normalized.
    const bool okUp = ReadVector(m_strUp, up, m_nDecimals, m_bShortNumbers);
    // All three boxes are read before this test, so each is rewritten or cleared even when an
    // earlier one failed.
    if (!(okPosition && okTarget && okUp)) {
        m_strOrientation = kNoOrientation;
        return;
    }
    const CAxisAngle orientation =
        m_bPrecise ? PreciseOrientation(position, target, up) : ViewOrientation(position, target, up);
    m_strOrientation = orientation.Format(m_nDecimals);
    if (m_bShortNumbers) m_strOrientation = Shortened(m_strOrientation);
}

void CCalcCore::BuildResult() {
    // AppendVrmlViewpoint appends, so without this each update would add a second line.
    m_strResult.clear();
    CViewpointFields fields;
    fields.position = m_strPosition;
    fields.orientation = m_strOrientation;
    AppendVrmlViewpoint(m_strResult, fields);
}

// The order matters: the result line is built from the rewritten position and the new orientation,
// and only then shown.
void CCalcCore::OnUpdate() {
    ExchangeTexts(true);
    ComputeOrientation();
    BuildResult();
    ExchangeTexts(false);
}

// The base has no display, so the members are the texts themselves.
void CCalcCore::ExchangeTexts(bool) {}
