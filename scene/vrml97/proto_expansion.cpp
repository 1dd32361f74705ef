/*
 * Counts nodes as scanned text is read: BeginNode charges each node against the bound and to the
 * innermost open body, and EndProtoBody makes that body's total the size charged for later
 * instances of its name.
 */
#include "scene/vrml97/proto_expansion.h"

#include <algorithm>

CProtoExpansion::CVerdict CProtoExpansion::BeginNode(std::string_view type) {
    // A type whose body is still open is an instance inside itself.
    if (std::any_of(m_bodies.begin(), m_bodies.end(), [&](const CBody& body) { return body.name == type; })) {
        return CVerdict::kLoop;
    }
    const auto size = m_sizes.find(type);
    // Built-in nodes and names with no recorded size count one.
    const long long nodes = size != m_sizes.end() ? size->second : 1;
    // Both stay within the bound, so they never overflow.
    if (nodes > m_max - m_total) return CVerdict::kPastBound;
    m_total += nodes;
    if (!m_bodies.empty()) m_bodies.back().nodes += nodes;
    return CVerdict::kKept;
}

void CProtoExpansion::ExternProto(std::string_view name, long long size) {
    size = std::max(1LL, size);
    // Size 1 is kept by absence, the default BeginNode assumes.
    if (size == 1) {
        m_sizes.erase(std::string(name));
    } else {
        m_sizes[std::string(name)] = size;
    }
    if (!m_bodies.empty()) return;
    if (m_firstTop.empty()) m_firstTop = name;
    m_top[std::string(name)] = size;
}

void CProtoExpansion::EndProtoBody() {
    if (m_bodies.empty()) return;
    // An instance's node stands for its body's first node: an empty body still makes one.
    const CBody body = std::move(m_bodies.back());
    m_bodies.pop_back();
    m_sizes[body.name] = std::max(1LL, body.nodes);
    if (!m_bodies.empty()) return;
    if (m_firstTop.empty()) m_firstTop = body.name;
    m_top[body.name] = std::max(1LL, body.nodes);
}
