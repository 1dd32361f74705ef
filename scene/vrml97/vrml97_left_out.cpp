/*
 * Parser events feed CVrml97LeftOut, which records what to cut from the scene text and cuts it
 * only when Text is called. BeginNode and EndNode keep a stack of frames, one per open node, each
 * marking whether its node or one around it is dropped. Field drops fields VRML97 lacks and notes
 * Inlines that name only other formats, and UseNode drops USEs of DEFs inside dropped nodes. Each
 * cut is a span with a replacement; Text adds the ROUTEs touching dropped DEFs, sorts the spans
 * and copies the text around them.
 */
#include "scene/vrml97/vrml97_left_out.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "scene/vrml97/vrml97_nodes.h"

namespace {

// Commas count as spaces in classic VRML, so "children , Foo {" still reads as right after the
// field's name.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

bool Known(std::string_view type) { return IsVrml97Node(type) || type == "Script"; }

// The strings of an MFString or SFString value as written, escapes undone.
std::vector<std::string> Strings(std::string_view value) {
    // A backslash takes the next character as is, so "a\"b" "c" gives a"b and c; an unclosed last
    // string runs to the end of value.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '"') continue;
        std::string text;
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            text += value[i];
        }
        out.push_back(std::move(text));
    }
    return out;
}

// A URL a VRML97 reader can inline: a .wrl, .wrz or .vrml file, gzip'ed or not.
// A file of another format by its name's ending (glTF, OBJ ...): one Coin would take for VRML
// and fail on. A name without a known ending is left to the reader, which says what it is.
bool IsForeignUrl(std::string url) {
    // Query and fragment are cut, the case folded and one .gz ending dropped, so "Car.GLB.gz?v=2"
    // tests as "car.glb" and is foreign, while "car.wrl" and "car" are not.
    url = url.substr(0, url.find_first_of("#?"));
    std::transform(url.begin(), url.end(), url.begin(), [](unsigned char c) { return std::tolower(c); });
    if (url.ends_with(".gz")) url.erase(url.size() - 3);
    const std::string_view foreign[] = {".glb", ".gltf", ".obj", ".stl", ".3ds", ".dae", ".ply", ".fbx", ".off", ".iv"};
    return std::any_of(std::begin(foreign), std::end(foreign), [&](std::string_view end) { return url.ends_with(end); });
}

}  // namespace

const char* CVrml97LeftOut::Replacement(std::uint64_t at) const {
    if (m_stack.empty()) return "";
    const CFrame& parent = m_stack.back();
    // Inside a list, or after a sibling, nothing need stand in its place; right after the
    // field's name, a value must.
    std::size_t i = std::min<std::uint64_t>(at, m_all.size());
    while (i > 0 && IsSpace(m_all[i - 1])) --i;
    const std::string_view before(m_all.data(), i);
    // A placeholder is needed only where the text just before this node, spaces and commas
    // skipped, is the name of the field the parent opened: "geometry Foo {" gives "NULL",
    // "children Foo {" gives "[ ]", while "children [ Foo {" or a sibling before gives nothing.
    if (parent.nodeField.empty() || !before.ends_with(parent.nodeField)) return "";
    // Only a kNodes field of a known node gets "[ ]"; the fields of Script, PROTO instances or
    // other types get "NULL".
    const CVrml97Field* field = Known(parent.type) ? FindVrml97Field(parent.type, parent.nodeField) : nullptr;
    return field != nullptr && field->kind == CVrml97Kind::kNodes ? "[ ]" : "NULL";
}

void CVrml97LeftOut::BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                               std::uint64_t) {
    CFrame frame;
    frame.type = type;
    frame.begin = at.offset;
    // Inherited, so nothing inside a dropped node is counted, recorded or given a span of its own.
    frame.inLeftOut = !m_stack.empty() && m_stack.back().inLeftOut;
    // A PROTO counts as known only if it was declared earlier in the text.
    if (!frame.inLeftOut && !Known(type) && m_protos.find(type) == m_protos.end()) {
        frame.leftOut = frame.inLeftOut = true;
        m_leftOut.emplace(type);
    }
    if (!frame.inLeftOut) {
        // Only kept nodes reach the counter; past the bound, or for a PROTO inside its own body,
        // the node goes with its whole subtree.
        switch (m_expansion.BeginNode(type)) {
        case CProtoExpansion::CVerdict::kKept: break;
        case CProtoExpansion::CVerdict::kPastBound: m_pastBound = frame.leftOut = frame.inLeftOut = true; break;
        case CProtoExpansion::CVerdict::kLoop:
            frame.leftOut = frame.inLeftOut = true;
            m_loops.emplace(type);
            break;
        }
    }
    if (frame.leftOut) frame.replacement = Replacement(at.offset);
    // Remembered so that later USEs and ROUTEs of these DEFs go too.
    if (frame.inLeftOut && !def.empty()) m_goneDefs.emplace(def);
    m_stack.push_back(std::move(frame));
}

void CVrml97LeftOut::Field(const CFieldText& field) {
    if (m_stack.empty() || m_stack.back().inLeftOut) return;
    CFrame& node = m_stack.back();
    // A held but empty value marks a node field whose nodes follow; Replacement uses it to spot a
    // child placed right after the name.
    if (field.valueHeld && field.value.empty()) {
        node.nodeField = field.name;
        return;
    }
    if (!IsVrml97Node(node.type)) return;  // a PROTO's or a Script's fields are their own
    if (node.type == "Inline" && field.name == "url") {
        const std::vector<std::string> urls = Strings(field.value);
        // Dropped only when every URL is foreign; one .wrl URL or one with an unknown ending keeps
        // the Inline.
        node.inlineElsewhere = !urls.empty() && std::all_of(urls.begin(), urls.end(), IsForeignUrl);
        if (node.inlineElsewhere) node.firstUrl = urls.front();
    }
    // Inside a PROTO body a node may also name its events (set_translation IS move).
    if (m_protoBodies > 0 || FindVrml97Field(node.type, field.name) != nullptr || !field.valueHeld) return;
    m_spans.push_back({field.at.offset, field.valueOffset + field.value.size(), ""});
    m_leftOut.emplace(node.type + "." + std::string(field.name));
}

void CVrml97LeftOut::EndNode(const CSourcePos&, std::uint64_t endOffset) {
    if (m_stack.empty()) return;
    CFrame frame = std::move(m_stack.back());
    m_stack.pop_back();
    // An Inline is judged at its end, once its url has been read; its placeholder is chosen from
    // its start, against the parent frame now on top.
    if (frame.inlineElsewhere && !frame.inLeftOut) {
        frame.leftOut = true;
        frame.replacement = Replacement(frame.begin);
        m_leftOut.emplace("Inline \"" + frame.firstUrl + "\"");
    }
    if (frame.leftOut) {
        // Its fields were left out with it.
        std::erase_if(m_spans, [&](const CSpan& span) { return span.begin >= frame.begin; });
        m_spans.push_back({frame.begin, endOffset, frame.replacement});
    }
}

void CVrml97LeftOut::UseNode(std::string_view name, const CSourcePos& at) {
    if ((!m_stack.empty() && m_stack.back().inLeftOut) || m_goneDefs.find(name) == m_goneDefs.end()) return;
    // The span runs from the USE keyword at at.offset to the name's end, found past the keyword's
    // three letters.
    const std::size_t end = m_all.find(name, at.offset + 3);
    if (end == std::string::npos) return;
    m_spans.push_back({at.offset, end + name.size(), Replacement(at.offset)});
}

void CVrml97LeftOut::ExternProto(const CExternProtoText& declaration) {
    m_protos.emplace(declaration.name);
    m_expansion.ExternProto(declaration.name, m_externSize ? m_externSize(declaration) : 1);
}

void CVrml97LeftOut::BeginProtoBody(std::string_view protoName, const CSourcePos&) {
    m_protos.emplace(protoName);
    m_expansion.BeginProtoBody(protoName);
    // A depth count, so nested PROTO bodies keep Field from dropping unknown fields until the
    // outermost body ends.
    ++m_protoBodies;
}

void CVrml97LeftOut::EndProtoBody(const CSourcePos&) {
    m_expansion.EndProtoBody();
    --m_protoBodies;
}

std::vector<std::string> CVrml97LeftOut::Limits() const {
    std::vector<std::string> out;
    for (const std::string& name : m_loops) out.push_back("PROTO " + name + " is used inside its own body; that use is left out");
    if (m_pastBound) {
        out.push_back("more than " + std::to_string(m_maxNodes) +
                      " nodes drawn, counting each PROTO instance's body; the nodes past them are left out");
    }
    return out;
}

std::string CVrml97LeftOut::Text() const {
    std::vector<CSpan> spans = m_spans;
    if (!m_goneDefs.empty()) {
        // A ROUTE from or to a node that was left out goes with it.
        static const std::regex route(R"(ROUTE\s+([^\s.]+)\.[^\s]+\s+TO\s+([^\s.]+)\.[^\s]+)");
        for (auto it = std::sregex_iterator(m_all.begin(), m_all.end(), route); it != std::sregex_iterator(); ++it) {
            const std::uint64_t begin = it->position(0), end = begin + it->length(0);
            const bool inside = std::any_of(spans.begin(), spans.end(),
                                            [&](const CSpan& s) { return begin < s.end && end > s.begin; });
            if (!inside && (m_goneDefs.count((*it)[1].str()) || m_goneDefs.count((*it)[2].str()))) {
                spans.push_back({begin, end, ""});
            }
        }
    }
    std::sort(spans.begin(), spans.end(), [](const CSpan& a, const CSpan& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(m_all.size());
    std::uint64_t from = 0;
    for (const CSpan& span : spans) {
        // A span that starts before the last end lies within one already cut and is skipped.
        if (span.begin < from) continue;
        out.append(m_all, from, span.begin - from);
        // Example: a cut three-line node "Foo {\n\n}" becomes its replacement followed by two
        // newlines.
        out += span.replacement;
        // The lines stay where they were.
        out.append(static_cast<std::size_t>(std::count(m_all.begin() + span.begin, m_all.begin() + span.end, '\n')), '\n');
        from = span.end;
    }
    out.append(m_all, from, std::string::npos);
    return out;
}
