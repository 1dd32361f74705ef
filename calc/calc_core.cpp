#include "calc/calc_core.h"

#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "calc/viewpoint_writer.h"
#include "geometry/vector3.h"

namespace {

constexpr const char* kNoOrientation = "0 1 0 0";

// Rewrites text in the number format; clears it when it does not hold three numbers.
bool ReadVector(std::string& text, CVector3& value, int decimals) {
    const bool ok = value.Parse(text);
    text = ok ? value.Format(decimals) : std::string();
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
    const bool okPosition = ReadVector(m_strPosition, position, m_nDecimals);
    const bool okTarget = ReadVector(m_strTarget, target, m_nDecimals);
    const bool okUp = ReadVector(m_strUp, up, m_nDecimals);  // shows the up as typed, not as normalized
    if (!(okPosition && okTarget && okUp)) {
        m_strOrientation = kNoOrientation;
        return;
    }
    const CAxisAngle orientation =
        m_bPrecise ? PreciseOrientation(position, target, up) : ViewOrientation(position, target, up);
    m_strOrientation = orientation.Format(m_nDecimals);
}

void CCalcCore::BuildResult() {
    m_strResult.clear();
    CViewpointFields fields;
    fields.position = m_strPosition;
    fields.orientation = m_strOrientation;
    AppendVrmlViewpoint(m_strResult, fields);
}

void CCalcCore::OnUpdate() {
    ExchangeTexts(true);
    ComputeOrientation();
    BuildResult();
    ExchangeTexts(false);
}

void CCalcCore::ExchangeTexts(bool) {}
