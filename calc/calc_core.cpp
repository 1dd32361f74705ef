#include "calc/calc_core.h"

#include "calc/view_orientation.h"
#include "geometry/vector3.h"

namespace {

constexpr const char* kNoOrientation = "0 1 0 0";

// Rewrites text in the number format; clears it when it does not hold three numbers.
bool ReadVector(std::string& text, CVector3& value) {
    const bool ok = value.Parse(text);
    text = ok ? value.Format() : std::string();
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
    const bool okPosition = ReadVector(m_strPosition, position);
    const bool okTarget = ReadVector(m_strTarget, target);
    const bool okUp = ReadVector(m_strUp, up);  // shows the up as typed, not as normalized
    if (!(okPosition && okTarget && okUp)) {
        m_strOrientation = kNoOrientation;
        return;
    }
    m_strOrientation = ViewOrientation(position, target, up).Format();
}

void CCalcCore::BuildResult() {
    m_strResult = "Viewpoint {";
    m_strResult += " position ";
    m_strResult += m_strPosition;
    m_strResult += " orientation ";
    m_strResult += m_strOrientation;
    m_strResult += " }";
}

void CCalcCore::OnUpdate() {
    ExchangeTexts(true);
    ComputeOrientation();
    BuildResult();
    ExchangeTexts(false);
}

void CCalcCore::ExchangeTexts(bool) {}
