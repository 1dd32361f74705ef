/*
 * Rewrites VRML97 text so that instances of PROTOs that can be expanded are replaced by their
 * body, each IS filled from the instance's field values or the defaults, and those PROTO
 * definitions removed. CFlattener tokenizes once, reads the top-level statements and PROTOs,
 * decides which PROTOs stay for the reader, then rewrites only the statements that hold an
 * expandable instance and copies the rest of the text byte for byte. Instances with the same PROTO
 * and field values are written once as a DEF inside a Switch with whichChoice -1 placed before the
 * statement, and every repeat becomes a USE. Any shape it does not recognize, or a byte or nesting
 * limit, makes the whole call give up.
 */
#include "scene/vrml97/flat_protos.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

enum class CKind { kWord, kString, kOpenBrace, kCloseBrace, kOpenBracket, kCloseBracket };

struct CToken {
    CKind kind;
    std::size_t begin, end;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Whitespace, commas and comments between the tokens are dropped.
std::vector<CToken> Tokens(std::string_view text) {
    std::vector<CToken> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '"') {
            const std::size_t begin = i++;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, text.size());
            out.push_back({CKind::kString, begin, i});
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            const CKind kind = c == '{' ? CKind::kOpenBrace : c == '}' ? CKind::kCloseBrace
                             : c == '[' ? CKind::kOpenBracket : CKind::kCloseBracket;
            out.push_back({kind, i, i + 1});
            ++i;
        } else {
            const std::size_t begin = i;
            while (i < text.size() && !IsSpace(text[i]) && text[i] != '#' && text[i] != '"' && text[i] != '{' &&
                   text[i] != '}' && text[i] != '[' && text[i] != ']') {
                ++i;
            }
            out.push_back({CKind::kWord, begin, i});
        }
    }
    return out;
}

// Nodes whose sharing, or whose copy in the Switch, a browser would tell apart.
bool Unshareable(std::string_view word) {
    // Besides these names, any word starting with set_ or ending with _changed, as event names are
    // spelled, counts.
    static const std::set<std::string_view> kinds = {
        "ROUTE", "PROTO", "EXTERNPROTO", "Script", "TimeSensor", "Viewpoint", "NavigationInfo", "Background",
        "Fog", "DirectionalLight", "PointLight", "SpotLight", "Sound", "AudioClip", "MovieTexture",
        "addChildren", "removeChildren"};
    return kinds.count(word) != 0 || word.starts_with("set_") || word.ends_with("_changed");
}

struct CProto {
    std::string name;
    std::size_t begin = 0, end = 0;  // tokens of the whole PROTO statement
    std::size_t root = 0, rootEnd = 0;  // tokens of the body's one node
    std::vector<std::string> fields;  // the interface's names, in order
    std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> defaults;  // token ranges
    std::set<std::string, std::less<>> defs;  // DEF names of the body
    std::set<std::string, std::less<>> uses;  // PROTOs its body and defaults name
    bool flat = true;
};

class CFlattener {
public:
    CFlattener(const std::string& text, std::size_t maxBytes) : m_text(text), m_tokens(Tokens(text)), m_max(maxBytes) {}

    bool Run(std::string& out);

private:
    struct CContext {
        const std::map<std::string, std::string, std::less<>>* values = nullptr;  // IS names: their text
        std::string suffix;                                                     // for the body's DEF names
        const std::set<std::string, std::less<>>* defs = nullptr;
    };

    std::string_view Text(std::size_t t) const { return std::string_view(m_text).substr(m_tokens[t].begin, m_tokens[t].end - m_tokens[t].begin); }
    bool Is(std::size_t t, CKind kind) const { return t < m_tokens.size() && m_tokens[t].kind == kind; }
    bool Word(std::size_t t, std::string_view word) const { return Is(t, CKind::kWord) && Text(t) == word; }
    // The token after the one that closes the brace or bracket at t; 0 when it is never closed.
    std::size_t Closed(std::size_t t) const;
    // The token after a field's value or a node starting at t; 0 when there is none.
    std::size_t Value(std::size_t t) const;
    bool ReadProto(std::size_t& t);
    const CProto* FlatInstance(std::size_t t) const;
    // Writes tokens [from, to) in context, instances written out; false to give up.
    bool Emit(std::size_t from, std::size_t to, const CContext& context, std::string& out, bool& scoped);
    bool Instance(const CProto& proto, std::size_t t, std::size_t end, bool named, const CContext& context,
                  std::string& out, bool& scoped);

    const std::string& m_text;
    std::vector<CToken> m_tokens;
    std::size_t m_max;
    std::vector<CProto> m_protos;
    std::map<std::string, std::size_t, std::less<>> m_byName;  // flat ones only, after Run's first part
    std::map<std::string, std::string> m_shared;                // an instance's key: its DEF name
    std::set<std::string, std::less<>> m_sharedNames;
    std::string m_pending;  // DEFs of shared instances, for the Switch before the statement
    // Bytes committed outside the buffer being written (shared bodies and finished statements),
    // added to each size check against m_max.
    std::size_t m_written = 0;
    // Counter for the ~N suffixes, so every expanded copy and shared DEF gets a name no other has.
    long long m_copies = 0;
    int m_depth = 0;
};

// Braces and brackets count together without matching their kinds; called at an opener, e.g. at
// the [ of [ a { } ] depth returns to 0 at ] and the index after it comes back.
std::size_t CFlattener::Closed(std::size_t t) const {
    int depth = 0;
    for (; t < m_tokens.size(); ++t) {
        const CKind kind = m_tokens[t].kind;
        if (kind == CKind::kOpenBrace || kind == CKind::kOpenBracket) ++depth;
        if (kind == CKind::kCloseBrace || kind == CKind::kCloseBracket) {
            if (--depth == 0) return t + 1;
        }
    }
    return 0;
}

// Cases in order: a bracketed list, DEF name then its node, USE or IS with one name, a node (word
// then {), else a run of literals. From 1 0 0 0.5 children the run stops at children, so the value
// spans four tokens; a bare word like children gives 0.
std::size_t CFlattener::Value(std::size_t t) const {
    if (t >= m_tokens.size()) return 0;
    if (Is(t, CKind::kOpenBracket)) return Closed(t);
    if (!Is(t, CKind::kWord) && !Is(t, CKind::kString)) return 0;
    if (Word(t, "DEF")) return Value(t + 2);
    if (Word(t, "USE") || Word(t, "IS")) return t + 2 <= m_tokens.size() ? t + 2 : 0;
    if (Is(t, CKind::kWord) && Is(t + 1, CKind::kOpenBrace)) return Closed(t + 1);
    const std::size_t from = t;
    for (; t < m_tokens.size(); ++t) {
        if (Is(t, CKind::kString)) continue;
        if (!Is(t, CKind::kWord)) break;
        const std::string_view w = Text(t);
        // w[0] exists: Tokens never makes an empty word.
        const bool literal = w == "TRUE" || w == "FALSE" || w == "NULL" || (w[0] >= '0' && w[0] <= '9') ||
                             w[0] == '+' || w[0] == '-' || w[0] == '.';
        if (!literal) break;
    }
    return t > from ? t : 0;
}

// Expects t at PROTO followed by name [ interface ] { body }; any other shape returns false and
// Run gives up, while a shape that reads but cannot be expanded only clears flat. On success t
// moves past the closing }.
bool CFlattener::ReadProto(std::size_t& t) {
    CProto proto;
    proto.begin = t;
    if (!Is(t + 1, CKind::kWord) || !Is(t + 2, CKind::kOpenBracket)) return false;
    proto.name = Text(t + 1);
    const std::size_t interfaceEnd = Closed(t + 2);
    if (interfaceEnd == 0 || !Is(interfaceEnd, CKind::kOpenBrace)) return false;
    // Each declaration is keyword, type and name, plus a value for a field or exposedField; any
    // other keyword takes three tokens. The loop stops at the interface's ].
    for (std::size_t i = t + 3; i + 1 < interfaceEnd;) {
        const std::string_view keyword = Text(i);
        if (!Is(i + 2, CKind::kWord)) return false;
        const std::string name(Text(i + 2));
        if (keyword == "field" || keyword == "exposedField") {
            const std::size_t end = Value(i + 3);
            if (end == 0 || end >= interfaceEnd) return false;
            proto.fields.push_back(name);
            proto.defaults[name] = {i + 3, end};
            i = end;
        } else {
            proto.flat = false;  // an event: a ROUTE may need it
            i += 3;
        }
    }
    proto.end = Closed(interfaceEnd);
    if (proto.end == 0) return false;
    const std::size_t bodyEnd = proto.end - 1;
    proto.root = interfaceEnd + 1;
    proto.rootEnd = Value(proto.root);
    const bool node = Is(proto.root, CKind::kWord) && (Is(proto.root + 1, CKind::kOpenBrace) || Word(proto.root, "DEF"));
    // The body must be exactly one node ending at the closing }, so a body with a second node or a
    // ROUTE after it is not expanded.
    if (!node || proto.rootEnd == 0 || proto.rootEnd != bodyEnd) proto.flat = false;
    // This scan covers the interface defaults too, so their DEF names and node types are recorded
    // with the body's; the Unshareable and IS rules apply to the body only, and an IS must name a
    // field or exposedField.
    for (std::size_t i = t + 3; i < bodyEnd; ++i) {
        if (!Is(i, CKind::kWord)) continue;
        const std::string_view w = Text(i);
        if (i > interfaceEnd && Unshareable(w)) proto.flat = false;
        if (w == "DEF" && Is(i + 1, CKind::kWord)) proto.defs.emplace(Text(i + 1));
        if (w == "IS" && (i < interfaceEnd || !Is(i + 1, CKind::kWord) ||
                          proto.defaults.find(Text(i + 1)) == proto.defaults.end())) {
            proto.flat = false;
        }
        // Every word followed by { is recorded, built-in node types included; only names that
        // match a PROTO matter later.
        if (Is(i + 1, CKind::kOpenBrace)) proto.uses.emplace(w);
        if (w == "DEF" || w == "USE" || w == "IS") ++i;  // the name that follows is not a node's type
    }
    m_protos.push_back(std::move(proto));
    t = m_protos.back().end;
    return true;
}

const CProto* CFlattener::FlatInstance(std::size_t t) const {
    if (!Is(t, CKind::kWord) || !Is(t + 1, CKind::kOpenBrace)) return nullptr;
    const auto found = m_byName.find(Text(t));
    return found == m_byName.end() ? nullptr : &m_protos[found->second];
}

// Tokens are written one by one with a space after each, so comments and layout in a rewritten
// statement are lost and it becomes one line unless its strings hold newlines.
bool CFlattener::Emit(std::size_t from, std::size_t to, const CContext& context, std::string& out, bool& scoped) {
    for (std::size_t t = from; t < to; ++t) {
        if (out.size() + m_written > m_max) return false;
        const std::string_view w = Text(t);
        if (Is(t, CKind::kWord) && (w == "DEF" || w == "USE") && t + 1 < to) {
            std::string name(Text(t + 1));
            // Names the PROTO body DEFs get this copy's suffix, e.g. T becomes T~3, so two
            // expansions in one scene do not clash.
            if (context.defs != nullptr && context.defs->count(name)) name += context.suffix;
            // scoped records that the text names a DEF bound where it is written; names of shared
            // copies are excluded, since their DEF sits in a Switch ahead.
            if (!m_sharedNames.count(name)) scoped = true;
            out += w;
            out += ' ';
            out += name;
            out += ' ';
            ++t;
            if (w == "DEF") {
                // A DEF'd instance is expanded unshared, since the DEF name must stay on this
                // copy.
                if (const CProto* proto = FlatInstance(t + 1)) {
                    const std::size_t end = Closed(t + 2);
                    if (end == 0 || end > to || !Instance(*proto, t + 1, end, true, context, out, scoped)) return false;
                    t = end - 1;
                }
            }
            continue;
        }
        if (Is(t, CKind::kWord) && w == "IS" && t + 1 < to && context.values != nullptr) {
            const auto value = context.values->find(Text(t + 1));
            if (value == context.values->end()) return false;
            out += value->second;
            out += ' ';
            ++t;
            continue;
        }
        if (const CProto* proto = FlatInstance(t)) {
            const std::size_t end = Closed(t + 1);
            if (end == 0 || end > to || !Instance(*proto, t, end, false, context, out, scoped)) return false;
            t = end - 1;
            continue;
        }
        out += w;
        out += ' ';
    }
    return true;
}

bool CFlattener::Instance(const CProto& proto, std::size_t t, std::size_t end, bool named, const CContext& context,
                          std::string& out, bool& scoped) {
    // Deep enough chains are the reader's: this recursion stays far inside any thread's stack.
    if (++m_depth > 2000) return false;
    std::map<std::string, std::string, std::less<>> values;
    bool valuesScoped = false;
    // Field assignments are name and value pairs up to the }; each value is emitted in the
    // caller's context, so an IS or DEF inside it resolves where the instance stands.
    for (std::size_t i = t + 2; i + 1 < end;) {
        if (!Is(i, CKind::kWord)) return false;
        const std::size_t valueEnd = Value(i + 1);
        if (valueEnd == 0 || valueEnd >= end) return false;
        std::string text;
        if (!Emit(i + 1, valueEnd, context, text, valuesScoped)) return false;
        values[std::string(Text(i))] = std::move(text);
        i = valueEnd;
    }
    // The key is the PROTO's name followed, for each interface field in order, by '\0' and its
    // value text; absent fields take their defaults, so Box {} and Box { s 1 } share a key when s
    // defaults to 1.
    std::string key = proto.name;
    for (const std::string& field : proto.fields) {
        if (values.find(field) == values.end()) {
            const auto [from, to] = proto.defaults.at(field);
            std::string text;
            // Defaults are emitted in an empty context: no IS filling and no renaming.
            if (!Emit(from, to, CContext{}, text, valuesScoped)) return false;
            values[field] = std::move(text);
        }
        key += '\0';
        key += values[field];
    }
    // A value that names a DEF of its own place is written where the instance is; so is an
    // instance that is DEF'd itself.
    const bool share = !named && !valuesScoped;
    scoped = scoped || valuesScoped;
    if (share) {
        if (const auto known = m_shared.find(key); known != m_shared.end()) {
            out += "USE " + known->second + " ";
            --m_depth;
            return true;
        }
    }
    // Each expansion draws a fresh suffix. madeScoped is not consulted: the names the body binds
    // are its own renamed ones.
    CContext body;
    body.values = &values;
    body.suffix = "~" + std::to_string(++m_copies);
    body.defs = &proto.defs;
    std::string made;
    bool madeScoped = false;
    if (!Emit(proto.root, proto.rootEnd, body, made, madeScoped)) return false;
    // A shared copy gets its own DEF name, goes into m_pending for the Switch and is counted in
    // m_written since it is not in out; out gets only a USE. m_shared outlives the statement, so
    // an equal instance in a later statement USEs this DEF.
    if (share) {
        std::string name = proto.name + "~" + std::to_string(++m_copies);
        m_pending += "DEF " + name + " " + made;
        m_written += made.size();
        m_shared.emplace(std::move(key), name);
        m_sharedNames.insert(name);
        out += "USE " + name + " ";
    } else {
        out += made;
    }
    --m_depth;
    return true;
}

bool CFlattener::Run(std::string& out) {
    // The statements at the top: PROTOs read, the rest kept as token ranges.
    std::vector<std::pair<std::size_t, std::size_t>> statements;
    std::vector<std::string> routed;  // node names in ROUTEs
    std::map<std::string, std::set<std::string>, std::less<>> namedInstances;  // PROTO: DEF names
    // Only PROTO, EXTERNPROTO, ROUTE and nodes (word with {, DEF or USE) may stand at the top;
    // anything else gives up.
    for (std::size_t t = 0; t < m_tokens.size();) {
        if (Word(t, "PROTO")) {
            if (!ReadProto(t)) return false;
            continue;
        }
        if (Word(t, "EXTERNPROTO")) {
            // EXTERNPROTO name [ interface ] is followed by its URL value, which ends the
            // statement.
            const std::size_t interfaceEnd = Is(t + 2, CKind::kOpenBracket) ? Closed(t + 2) : 0;
            const std::size_t end = interfaceEnd == 0 ? 0 : Value(interfaceEnd);
            if (end == 0) return false;
            statements.push_back({t, end});
            t = end;
            continue;
        }
        if (Word(t, "ROUTE")) {
            // A ROUTE is four tokens: ROUTE, source, TO, target.
            if (t + 4 > m_tokens.size()) return false;
            statements.push_back({t, t + 4});
            t += 4;
            continue;
        }
        const std::size_t end = Value(t);
        if (end == 0 || !(Is(t, CKind::kWord) && (Is(t + 1, CKind::kOpenBrace) || Word(t, "DEF") || Word(t, "USE")))) {
            return false;
        }
        statements.push_back({t, end});
        t = end;
    }
    if (m_protos.empty()) return false;
    // DEF'd instances anywhere, by PROTO, to keep those a ROUTE names.
    for (std::size_t t = 0; t + 3 < m_tokens.size(); ++t) {
        if (Word(t, "DEF") && Is(t + 2, CKind::kWord) && Is(t + 3, CKind::kOpenBrace)) {
            namedInstances[std::string(Text(t + 2))].emplace(Text(t + 1));
        }
        // A ROUTE may stand inside a node too.
        if (Word(t, "ROUTE")) {
            // The node name is the part before the first '.', e.g. T1.translation gives T1.
            for (const std::size_t at : {t + 1, t + 3}) routed.emplace_back(Text(at).substr(0, Text(at).find('.')));
        }
    }
    const std::set<std::string, std::less<>> routedNames(routed.begin(), routed.end());
    std::map<std::string, std::size_t, std::less<>> byName;
    for (std::size_t i = 0; i < m_protos.size(); ++i) {
        CProto& proto = m_protos[i];
        byName[proto.name] = i;  // a later PROTO of the same name is the one used after it
        if (const auto named = namedInstances.find(proto.name); named != namedInstances.end()) {
            for (const std::string& node : named->second) {
                // A PROTO with a DEF'd instance that a ROUTE names stays.
                if (routedNames.count(node)) proto.flat = false;
            }
        }
    }
    // What a PROTO left to the reader uses must be there for it, and what that one uses too.
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < m_protos.size(); ++i) {
        if (!m_protos[i].flat) left.push_back(i);
    }
    // Worklist: if A stays and uses B, and B uses C, both B and C stay; each PROTO is pushed at
    // most once, since flat is cleared before pushing.
    while (!left.empty()) {
        const std::size_t i = left.back();
        left.pop_back();
        for (const std::string& used : m_protos[i].uses) {
            const auto found = byName.find(used);
            if (found != byName.end() && m_protos[found->second].flat) {
                m_protos[found->second].flat = false;
                left.push_back(found->second);
            }
        }
    }
    // Two PROTOs of one name: the reader's rule for which is meant is left to it.
    std::map<std::string, int> seen;
    for (const CProto& proto : m_protos) ++seen[proto.name];
    for (CProto& proto : m_protos) {
        if (seen[proto.name] > 1) proto.flat = false;
    }
    for (std::size_t i = 0; i < m_protos.size(); ++i) {
        if (m_protos[i].flat) m_byName[m_protos[i].name] = i;
    }
    if (m_byName.empty()) return false;

    // The text again: flat PROTOs' statements go (their lines stay), statements that hold an
    // instance of one are written out, the rest is copied.
    const auto newlines = [&](std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(std::count(m_text.begin() + from, m_text.begin() + to, '\n'));
    };
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // statement token ranges, PROTOs too
    for (const CProto& proto : m_protos) spans.push_back({proto.begin, proto.end});
    spans.insert(spans.end(), statements.begin(), statements.end());
    // Sorted by first token, so spans come in file order and copied only grows.
    std::sort(spans.begin(), spans.end());
    std::string result;
    result.reserve(m_text.size());
    std::size_t copied = 0;  // bytes of the text written
    for (const auto& [from, to] : spans) {
        const std::size_t begin = m_tokens[from].begin, end = m_tokens[to - 1].end;
        const bool flatProto = Word(from, "PROTO") && m_byName.count(Text(from + 1)) &&
                               m_protos[m_byName.find(Text(from + 1))->second].begin == from;
        bool holds = false;
        for (std::size_t t = from; t < to && !flatProto && !Word(from, "PROTO") && !holds; ++t) holds = FlatInstance(t) != nullptr;
        if (!flatProto && !holds) continue;
        // Text before the span, comments and layout included, is copied as is.
        result.append(m_text, copied, begin - copied);
        std::string made;
        if (holds) {
            bool scoped = false;
            m_pending.clear();
            if (!Emit(from, to, CContext{}, made, scoped)) return false;
            // The Switch holds the DEFs of instances first shared in this statement; whichChoice
            // -1 shows none of them, and it stands first so each USE follows its DEF.
            if (!m_pending.empty()) made = "Switch { whichChoice -1 choice [ " + m_pending + "] } " + made;
            m_written += made.size();
            if (result.size() + m_written > m_max) return false;
        }
        const std::size_t lines = newlines(begin, end), madeLines = static_cast<std::size_t>(std::count(made.begin(), made.end(), '\n'));
        result += made;
        // Padding keeps later lines at their numbers: a removed PROTO spanning 12 newlines leaves
        // 12, and a rewritten statement of 5 newlines whose output has none gets 5.
        result.append(lines > madeLines ? lines - madeLines : 0, '\n');
        copied = end;
    }
    result.append(m_text, copied, std::string::npos);
    if (result.size() > m_max) return false;
    out = std::move(result);
    return true;
}

// The deepest brace or bracket depth over all tokens, checked on the result since expansion nests
// bodies where instances stood.
int Nesting(const std::string& text) {
    int depth = 0, deepest = 0;
    for (const CToken& token : Tokens(text)) {
        if (token.kind == CKind::kOpenBrace || token.kind == CKind::kOpenBracket) deepest = std::max(deepest, ++depth);
        if (token.kind == CKind::kCloseBrace || token.kind == CKind::kCloseBracket) --depth;
    }
    return deepest;
}

}  // namespace

// out is written only on success; on false it keeps what it held.
bool FlattenProtos(const std::string& text, std::string& out, std::size_t maxBytes, int maxNesting) {
    std::string flat;
    CFlattener flattener(text, maxBytes);
    if (!flattener.Run(flat) || Nesting(flat) > maxNesting) return false;
    out = std::move(flat);
    return true;
}
