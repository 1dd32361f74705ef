#include "scene/vrml97/proto_expansion.h"

#include <algorithm>

CProtoExpansion::CVerdict CProtoExpansion::BeginNode(std::string_view type) {
    if (std::any_of(m_bodies.begin(), m_bodies.end(), [&](const CBody& body) { return body.name == type; })) {
        return CVerdict::kLoop;
    }
    const auto size = m_sizes.find(type);
    const long long nodes = size != m_sizes.end() ? size->second : 1;
    // Both stay within the bound, so they never overflow.
    if (nodes > m_max - m_total) return CVerdict::kPastBound;
    m_total += nodes;
    if (!m_bodies.empty()) m_bodies.back().nodes += nodes;
    return CVerdict::kKept;
}

void CProtoExpansion::EndProtoBody() {
    if (m_bodies.empty()) return;
    // An instance's node stands for its body's first node: an empty body still makes one.
    m_sizes[m_bodies.back().name] = std::max(1LL, m_bodies.back().nodes);
    m_bodies.pop_back();
}
