#include "scene/vrml97/vrml97_from_x3d.h"

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "scene/read/format.h"
#include "scene/read/scan_scene.h"
#include "scene/read/scene_events.h"
#include "scene/vrml97/vrml97_left_out.h"
#include "scene/vrml97/vrml97_nodes.h"
#include "scene/vrml97/x3d4_materials.h"
#include "scene/vrml97/x3d_tree.h"
#include "scene/read/x3d_xml.h"

namespace {

// Keeps every byte it passes on: the classic scanner does not hold values over a MiB, and
// those are taken from here.
class CKeepingSource : public CByteSource {
public:
    CKeepingSource(CByteSource& inner, std::string& all) : inner_(inner), all_(all) {}
    bool Next(std::string_view& chunk) override {
        if (!inner_.Next(chunk)) return false;
        all_.append(chunk);
        return true;
    }
    const std::string& Error() const override { return inner_.Error(); }
    bool IsGzip() const override { return inner_.IsGzip(); }
    CUtf16 Utf16() const override { return inner_.Utf16(); }

private:
    CByteSource& inner_;
    std::string& all_;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Where a classic value that starts at `at` ends: a list to its ']', a string to its closing
// quote, numbers up to the first word. The scanner has checked the value is well formed.
std::size_t ClassicValueEnd(std::string_view all, std::size_t at) {
    std::size_t i = at;
    auto skipString = [&] {
        for (++i; i < all.size() && all[i] != '"'; ++i) {
            if (all[i] == '\\') ++i;
        }
        ++i;
    };
    if (at < all.size() && all[at] == '[') {
        while (i < all.size() && all[i] != ']') {
            if (all[i] == '"') {
                skipString();
            } else if (all[i] == '#') {
                while (i < all.size() && all[i] != '\n' && all[i] != '\r') ++i;
            } else {
                ++i;
            }
        }
        return std::min(i + 1, all.size());
    }
    if (at < all.size() && all[at] == '"') {
        skipString();
        return std::min(i, all.size());
    }
    std::size_t end = i;
    while (i < all.size()) {
        while (i < all.size() && IsSpace(all[i])) ++i;
        if (i == all.size()) break;
        const char c = all[i];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) break;
        while (i < all.size() && !IsSpace(all[i]) && all[i] != '#' && all[i] != '}' && all[i] != ']') ++i;
        end = i;
    }
    return end;
}

class CTreeBuilder : public CSceneEvents {
public:
    CTreeBuilder(bool xml, const std::string& all) : xml_(xml), all_(all) {
        open_.push_back(&root_);
        nodeField_.emplace_back();
    }

    CNode& Root() { return root_; }
    const std::set<std::string>& ProtoNames() const { return protos_; }
    // XML: the types of DEF names, for the field a USE goes into.
    const std::map<std::string, std::string>& DefTypes() const { return defTypes_; }
    // XML: how the attribute bytes read (a Latin-1 file's are not UTF-8).
    CXmlCharset Charset() const { return charset_; }

    void XmlCharset(CXmlCharset charset) override { charset_ = charset; }
    void SceneStart(std::uint64_t, bool) override {}
    void BeginNode(std::string_view type, std::string_view def, const CSourcePos&, std::uint64_t) override {
        if (inProto_ > 0) return;
        CNode& node = Add();
        node.type = type;
        node.def = Name(def);
        if (!def.empty()) defTypes_[std::string(def)] = node.type;
        open_.push_back(&node);
        nodeField_.emplace_back();
    }
    void Field(const CFieldText& field) override {
        if (inProto_ > 0 || open_.size() < 2) return;
        if (!xml_ && field.valueHeld && field.value.empty()) {
            nodeField_.back() = field.name;  // the nodes that follow go here
            return;
        }
        std::string value;
        if (field.valueHeld) {
            value = field.value;
        } else {
            const std::size_t at = static_cast<std::size_t>(field.valueOffset);
            value = all_.substr(at, ClassicValueEnd(all_, at) - at);
        }
        open_.back()->values.emplace_back(std::string(field.name), std::move(value));
    }
    void EndNode(const CSourcePos&, std::uint64_t) override {
        if (inProto_ > 0 || open_.size() < 2) return;
        open_.pop_back();
        nodeField_.pop_back();
    }
    void UseNode(std::string_view name, const CSourcePos&) override {
        if (inProto_ > 0) return;
        Add().use = Name(name);
    }
    void ContainerField(std::string_view field) override {
        if (inProto_ == 0 && last_ != nullptr) last_->field = field;
    }
    void BeginProtoBody(std::string_view name, const CSourcePos&) override {
        protos_.emplace(name);
        ++inProto_;
    }
    void EndProtoBody(const CSourcePos&) override { --inProto_; }

private:
    // A DEF or USE name in UTF-8, as the VRML97 text is written.
    std::string Name(std::string_view written) const {
        if (!xml_ || charset_ == CXmlCharset::kUtf8) return std::string(written);
        return XmlDecodeAttribute(written, charset_).value_or(std::string(written));
    }
    CNode& Add() {
        CNode* parent = open_.back();
        parent->children.push_back(std::make_unique<CNode>());
        last_ = parent->children.back().get();
        if (!xml_) last_->field = nodeField_.back();
        return *last_;
    }

    bool xml_;
    const std::string& all_;
    CXmlCharset charset_ = CXmlCharset::kUtf8;
    CNode root_;
    std::vector<CNode*> open_;
    std::vector<std::string> nodeField_;  // per open node: the node field named last (classic)
    CNode* last_ = nullptr;
    int inProto_ = 0;
    std::set<std::string> protos_;
    std::map<std::string, std::string> defTypes_;
};

// A name VRML97 reads as one: characters it does not allow in names become '_', and a name
// that starts like a number or is a keyword gets a '_' in front. X3D XML allows more.
std::string Vrml97Name(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u <= 0x20 || u == 0x7f || c == '"' || c == '#' || c == '\'' || c == ',' ||
                         c == '.' || c == '[' || c == '\\' || c == ']' || c == '{' || c == '}';
        out += bad ? '_' : c;
    }
    static const std::set<std::string_view> kKeywords = {
        "DEF", "EXTERNPROTO", "FALSE", "IS", "NULL", "PROTO", "ROUTE", "TO", "TRUE", "USE",
        "eventIn", "eventOut", "exposedField", "field"};
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '+' || out[0] == '-' ||
        kKeywords.count(out) != 0) {
        out.insert(out.begin(), '_');
    }
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// One number as VRML97 reads it: a decimal with its sign, fraction and exponent, or an
// integer in hexadecimal (0xFF0000, as SFImage pixels are written). Nothing else: a word whose
// letters happen to be hexadecimal digits ("DEF face") is no number.
bool IsNumber(std::string_view token) {
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
    auto digits = [&token](bool hex) {
        std::size_t n = 0;
        while (n < token.size() && (std::isdigit(static_cast<unsigned char>(token[n])) ||
                                    (hex && std::isxdigit(static_cast<unsigned char>(token[n]))))) {
            ++n;
        }
        token.remove_prefix(n);
        return n;
    };
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        return digits(true) > 0 && token.empty();
    }
    std::size_t whole = digits(false), fraction = 0;
    if (!token.empty() && token.front() == '.') {
        token.remove_prefix(1);
        fraction = digits(false);
    }
    if (whole + fraction == 0) return false;
    if (!token.empty() && (token.front() == 'e' || token.front() == 'E')) {
        token.remove_prefix(1);
        if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
        if (digits(false) == 0) return false;
    }
    return token.empty();
}

// An XML attribute's text (entities decoded) as the VRML97 value of that kind; nothing when it
// is not one. Only numbers, booleans and strings written anew go out, so no attribute can
// carry text that the VRML97 reader would take for nodes.
std::optional<std::string> SpellXmlValue(CVrml97Kind kind, std::string_view text) {
    switch (kind) {
    case CVrml97Kind::kBool: {
        const std::string_view word = Trimmed(text);
        if (word == "true" || word == "TRUE") return "TRUE";
        if (word == "false" || word == "FALSE") return "FALSE";
        return std::nullopt;
    }
    case CVrml97Kind::kString:
        return Quoted(text);
    case CVrml97Kind::kStrings: {
        const std::string_view rest = Trimmed(text);
        if (rest.empty()) return "[ ]";
        if (rest.front() != '"') return "[ " + Quoted(rest) + " ]";  // one string, written bare
        std::string out = "[";
        std::size_t i = 0;
        while (i < rest.size()) {
            while (i < rest.size() && IsSpace(rest[i])) ++i;
            if (i == rest.size()) break;
            if (rest[i] != '"') return std::nullopt;
            std::string one;
            for (++i; i < rest.size() && rest[i] != '"'; ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
                one += rest[i];
            }
            if (i == rest.size()) return std::nullopt;  // no closing quote
            ++i;
            out += ' ' + Quoted(one);
        }
        return out + " ]";
    }
    case CVrml97Kind::kNumbers:
    case CVrml97Kind::kNumberList: {
        const std::string_view numbers = Trimmed(text);
        std::size_t i = 0;
        while (i < numbers.size()) {
            std::size_t end = i;
            while (end < numbers.size() && !IsSpace(numbers[end])) ++end;
            if (!IsNumber(numbers.substr(i, end - i))) return std::nullopt;
            i = end;
            while (i < numbers.size() && IsSpace(numbers[i])) ++i;
        }
        if (kind == CVrml97Kind::kNumbers) {
            if (numbers.empty()) return std::nullopt;
            return std::string(numbers);
        }
        return numbers.empty() ? std::string("[ ]") : "[ " + std::string(numbers) + " ]";
    }
    case CVrml97Kind::kNode:
    case CVrml97Kind::kNodes:
        break;
    }
    return std::nullopt;
}

// X3D renamed two node fields that VRML97 has.
std::string_view Vrml97FieldName(std::string_view node, std::string_view field) {
    if (node == "LOD" && field == "children") return "level";
    if (node == "Switch" && field == "children") return "choice";
    return field;
}

class CWriter {
public:
    CWriter(bool xml, const CTreeBuilder& tree) : xml_(xml), tree_(tree) {}

    std::string Scene(const CNode& root) {
        std::string out = "#VRML V2.0 utf8\n";
        for (const auto& child : root.children) {
            if (Node(*child, 0, out)) out += '\n';
        }
        return out;
    }
    std::vector<std::string> LeftOut() const { return {leftOut_.begin(), leftOut_.end()}; }

private:
    // Appends the node's text from its first character to its closing brace; false, with
    // nothing appended, when it is left out. Written in place: deep scenes are not copied up.
    bool Node(const CNode& node, int depth, std::string& out) {
        if (!node.use.empty()) {
            const auto it = names_.find(node.use);
            if (it == names_.end()) return false;  // its node was left out
            out += "USE " + it->second;
            return true;
        }
        if (!IsVrml97Node(node.type)) {
            LeaveOut(node.type);
            return false;
        }
        const std::string pad(2 * (depth + 1), ' ');
        if (!node.def.empty()) out += "DEF " + DefName(node.def) + " ";
        out += node.type + " {\n";
        for (const auto& [written, value] : node.values) {
            if (xml_ && (written == "class" || written == "id" || written == "style")) continue;  // HTML's
            const std::string_view name = Vrml97FieldName(node.type, written);
            const CVrml97Field* field = FindVrml97Field(node.type, name);
            if (field == nullptr) {
                leftOut_.insert(node.type + "." + written);
                continue;
            }
            if (field->kind == CVrml97Kind::kNode || field->kind == CVrml97Kind::kNodes) continue;  // NULL, []
            std::optional<std::string> spelled = value;
            if (xml_) {
                const std::optional<std::string> decoded = XmlDecodeAttribute(value, tree_.Charset());
                spelled = decoded ? SpellXmlValue(field->kind, *decoded) : std::nullopt;
            }
            if (!spelled) {
                leftOut_.insert(node.type + "." + written);
                continue;
            }
            out += pad + std::string(name) + " " + *spelled + "\n";
        }
        // Child nodes by field, in the order the fields first appear.
        std::vector<std::pair<std::string, std::vector<const CNode*>>> fields;
        for (const auto& child : node.children) {
            std::string field = child->field;
            if (xml_ && field.empty()) field = DefaultContainerField(TypeOf(*child));
            auto it = fields.begin();
            while (it != fields.end() && it->first != field) ++it;
            if (it == fields.end()) it = fields.insert(fields.end(), {field, {}});
            it->second.push_back(child.get());
        }
        for (const auto& [written, children] : fields) {
            const std::string_view name = Vrml97FieldName(node.type, written);
            const CVrml97Field* field = FindVrml97Field(node.type, name);
            if (field == nullptr || (field->kind != CVrml97Kind::kNode && field->kind != CVrml97Kind::kNodes)) {
                // Name the nodes VRML97 lacks themselves; a node it has lacks only the field.
                for (const CNode* child : children) {
                    const std::string type = TypeOf(*child);
                    if (!IsVrml97Node(type)) {
                        LeaveOut(type);
                    } else {
                        leftOut_.insert(node.type + "." + written);
                    }
                }
                continue;
            }
            const std::size_t mark = out.size();
            if (field->kind == CVrml97Kind::kNode) {
                for (const CNode* child : children) {  // the first that is kept; VRML97 holds one
                    out += pad + std::string(name) + " ";
                    if (Node(*child, depth + 1, out)) {
                        out += '\n';
                        break;
                    }
                    out.resize(mark);
                }
                continue;
            }
            out += pad + std::string(name) + " [\n";
            bool any = false;
            for (const CNode* child : children) {
                const std::size_t before = out.size();
                out += pad + "  ";
                if (Node(*child, depth + 2, out)) {
                    out += '\n';
                    any = true;
                } else {
                    out.resize(before);
                }
            }
            if (any) {
                out += pad + "]\n";
            } else {
                out.resize(mark);
            }
        }
        out += std::string(2 * depth, ' ') + "}";
        return true;
    }

    // X3D names go over one to one: two that VRML97 would spell alike ("a.b", "a_b") are told
    // apart by a suffix, and each USE goes with its own DEF.
    std::string DefName(const std::string& def) {
        const std::string base = Vrml97Name(def);
        std::string name = base;
        for (int n = 2; owners_.count(name) != 0 && owners_[name] != def; ++n) name = base + "_" + std::to_string(n);
        owners_[name] = def;
        names_[def] = name;
        return name;
    }

    // A USE's type is its node's.
    std::string TypeOf(const CNode& node) const {
        if (node.use.empty()) return node.type;
        const auto it = tree_.DefTypes().find(node.use);
        return it != tree_.DefTypes().end() ? it->second : std::string();
    }
    void LeaveOut(const std::string& type) {
        if (type.empty()) return;  // a USE of no DEF: nothing to name
        leftOut_.insert(tree_.ProtoNames().count(type) != 0 ? type + " (PROTO)" : type);
    }

    bool xml_;
    const CTreeBuilder& tree_;
    std::map<std::string, std::string> names_;   // X3D name: its VRML97 name
    std::map<std::string, std::string> owners_;  // VRML97 name: the X3D name it stands for
    std::set<std::string> leftOut_;
};

}  // namespace

CX3dRead Vrml97FromX3d(std::unique_ptr<CByteSource> source, CVrml97Text* out, std::string* error, long long counted,
                       const CExternProtoSize& externSize) {
    out->nodes = counted;  // X3D's PROTOs are left out: nothing of it is copied
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::unique_ptr<CByteSource> scene = PeekSceneEncoding(std::move(source), &encoding, error);
    if (!scene) {
        const bool notAScene = *error == kNotASceneMessage;
        *error = ": " + *error;
        return notAScene ? CX3dRead::kNotAScene : CX3dRead::kFailed;
    }
    if (encoding == CSceneEncoding::kVrml97) {
        // Scanned first, so that a broken file is told in the listing's words.
        std::string all;
        CKeepingSource keeping(*scene, all);
        CVrml97LeftOut finder(all, counted, kMaxDrawnNodes, externSize);
        CScanError scanError;
        if (!ScanScene(keeping, encoding, finder, scanError)) {
            // Nesting past the scanner's bound is no fault of the file: the renderer cuts it.
            if (scanError.message.starts_with("nodes nested deeper than")) {
                out->tooDeep = true;
                return CX3dRead::kVrml97;
            }
            *error = ScanErrorText(scanError);
            return CX3dRead::kFailed;
        }
        out->leftOut = finder.LeftOut();
        out->limits = finder.Limits();
        out->pastBound = finder.PastBound();
        out->nodes = finder.Nodes();
        out->protoSizes = finder.ProtoSizes();
        out->firstProto = finder.FirstProto();
        if (out->leftOut.empty() && out->limits.empty()) return CX3dRead::kVrml97;
        out->text = finder.Text();
        return CX3dRead::kConverted;
    }
    const bool xml = encoding == CSceneEncoding::kX3dXml;
    std::string all;
    CKeepingSource keeping(*scene, all);
    CTreeBuilder tree(xml, all);
    CScanError scanError;
    if (!ScanScene(keeping, encoding, tree, scanError)) {
        *error = ScanErrorText(scanError);
        return CX3dRead::kFailed;
    }
    all.clear();
    all.shrink_to_fit();
    TranslateX3d4Materials(tree.Root(), xml);
    CWriter writer(xml, tree);
    out->text = writer.Scene(tree.Root());
    out->leftOut = writer.LeftOut();
    return CX3dRead::kConverted;
}

CX3dRead Vrml97FromX3d(const std::string& path, CVrml97Text* out, std::string* error) {
    std::unique_ptr<CByteSource> source = OpenByteSource(path, error);
    if (!source) {
        *error = ": " + *error;
        return CX3dRead::kFailed;
    }
    return Vrml97FromX3d(std::move(source), out, error);
}

bool ChangesAStillPicture(std::string_view entry) {
    // An Inline of a foreign file or a PROTO instance ("Lamp (PROTO)") may draw anything.
    if (entry.find(' ') != std::string_view::npos) return true;
    const std::string_view type = entry.substr(0, entry.find_first_of(". "));
    const std::string_view field = entry.size() > type.size() && entry[type.size()] == '.' ? entry.substr(type.size() + 1) : "";
    // The camera is ours, not the scene's: no field of a bindable view node changes the picture.
    for (const std::string_view view : {"Viewpoint", "OrthoViewpoint", "NavigationInfo", "GeoViewpoint"}) {
        if (type == view && !field.empty()) return false;
    }
    // Nothing happens in a still picture: sensors, event utilities and interpolators only act
    // when time passes or the user acts; metadata is never drawn.
    for (const std::string_view quiet : {"Sensor", "Trigger", "Sequencer", "Filter", "Toggle", "Interpolator"}) {
        if (type.ends_with(quiet)) return false;
    }
    if (type.starts_with("Metadata") || field == "metadata" || (type == "Collision" && field == "enabled")) return false;
    return true;
}

std::string LeftOutLine(const std::vector<std::string>& leftOut, bool everything) {
    std::string line;
    for (const std::string& entry : leftOut) {
        if (!everything && !ChangesAStillPicture(entry)) continue;
        line += (line.empty() ? "left out what VRML97 has no form for: " : ", ") + entry;
    }
    return line;
}
