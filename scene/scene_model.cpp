/*
 * Builds a CSceneModel from the scanner's events, keeping only what Viewpoints need.
 * CSceneModelBuilder keeps a stack of open nodes, and each Viewpoint adds a place whose frame is
 * the innermost enclosing Transform or Billboard. Those frames get model entries only when a place
 * first asks for them, so frames with no Viewpoint inside never enter the model. A DEF'd node that
 * holds places is remembered per scope as a range of places, and each later USE copies those
 * places with their inner frames hung below the USE's own frame. A parent index always points to
 * an earlier entry, so every chain ends at -1.
 */
#include "scene/scene_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// Splits on the separators and parses each token whole with from_chars, so "1.5x" fails rather
// than reading 1.5. A token beyond count fails at once, and too few fail at the end: with count 3,
// "1, 2 3" gives true, while "1 2", "1 2 3 4" and "inf 0 0" give false. Empty text succeeds only
// for count 0.
bool ReadSceneNumbers(std::string_view text, double* values, int count) {
    int got = 0;
    std::size_t i = 0;
    const auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
    };
    while (true) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) ++end;
        std::string_view token = text.substr(i, end - i);
        // A leading '+' is a valid sign in a scene, not for from_chars.
        if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
        double value = 0.0;
        const auto [ptr, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || ptr != token.data() + token.size() || !std::isfinite(value) ||
            got == count) {
            return false;
        }
        values[got++] = value;
        i = end;
    }
    return got == count;
}

const CWrittenField& CViewpointNode::Field(std::string_view name) const {
    if (name == "position") return position;
    if (name == "orientation") return orientation;
    if (name == "fieldOfView") return fieldOfView;
    if (name == "description") return description;
    return centerOfRotation;
}

// Follows parent indices from the place's frame until -1, then reverses so the result runs
// outermost first; a place with frame -1 gets an empty chain.
std::vector<const CSceneFrame*> CSceneModel::Chain(const CViewpointPlace& place) const {
    std::vector<const CSceneFrame*> chain;
    for (int id = place.frame; id >= 0; id = frames[static_cast<std::size_t>(id)].parent) {
        chain.push_back(&frames[static_cast<std::size_t>(id)]);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool CSceneModel::UnderBillboard(const CViewpointPlace& place) const {
    for (const CSceneFrame* frame : Chain(place)) {
        if (frame->kind == CSceneFrame::Kind::kBillboard) return true;
    }
    return false;
}

void CSceneModelBuilder::SceneStart(std::uint64_t insertOffset, bool atLineStart) {
    model_.sceneStartKnown = true;
    model_.sceneStartOffset = insertOffset;
    model_.sceneStartAtLineStart = atLineStart;
}

void CSceneModelBuilder::BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                                   std::uint64_t insertOffset) {
    // Only DEFs outside PROTO bodies count. Of moreWatchedDefs the first match is kept: once
    // moreWatchedDefSeen is set, later DEFs are not checked against it.
    if (!def.empty() && protoDepth_ == 0 && def == model_.watchedDef) model_.watchedDefSeen = true;
    if (!def.empty() && protoDepth_ == 0 && model_.moreWatchedDefSeen.empty()) {
        for (const std::string& name : model_.moreWatchedDefs) {
            if (def == name) model_.moreWatchedDefSeen = name;
        }
    }
    // Every node is pushed, kOther ones too, so each EndNode pops the node it closes; firstPlace
    // marks where this node's places will start.
    COpen open;
    open.def = def;
    open.firstPlace = model_.places.size();
    if (type == "Viewpoint" || type == "OrthoViewpoint") {
        CViewpointNode node;
        node.type = type;
        node.def = def;
        node.at = at;
        node.insertOffset = insertOffset;
        node.inProto = protoDepth_ > 0;
        node.topLevel = protoDepth_ == 0 && open_.empty();
        model_.nodes.push_back(std::move(node));
        open.kind = COpen::Kind::kViewpoint;
        open.node = static_cast<int>(model_.nodes.size() - 1);
        // InnermostFrame gives the enclosing frames their entries now, with the fields read so
        // far.
        AddPlace(open.node, InnermostFrame(), false, {});
    } else if (type == "Transform" || type == "Billboard") {
        open.kind = COpen::Kind::kFrame;
        open.frame.kind = type == "Billboard" ? CSceneFrame::Kind::kBillboard : CSceneFrame::Kind::kTransform;
        open.frame.at = at;
    }
    open_.push_back(std::move(open));
}

void CSceneModelBuilder::Field(const CFieldText& field) {
    // Only the innermost open node takes the field; fields of other node types and of Billboards
    // are dropped.
    if (open_.empty()) return;
    COpen& open = open_.back();
    if (open.kind == COpen::Kind::kViewpoint) {
        CViewpointNode& node = model_.nodes[static_cast<std::size_t>(open.node)];
        node.firstFieldOffset = std::min(node.firstFieldOffset, field.at.offset);
        const std::pair<std::string_view, CWrittenField*> known[] = {
            {"position", &node.position},
            {"orientation", &node.orientation},
            {"fieldOfView", &node.fieldOfView},
            {"description", &node.description},
            {"centerOfRotation", &node.centerOfRotation}};
        // A field written twice keeps its last occurrence.
        for (const auto& [name, written] : known) {
            if (field.name != name) continue;
            written->present = true;
            written->held = field.valueHeld;
            written->value = field.value;
            written->valueOffset = field.valueOffset;
            written->at = field.at;
            written->quote = field.quote;
        }
    } else if (open.kind == COpen::Kind::kFrame && open.frame.kind == CSceneFrame::Kind::kTransform) {
        CSceneFrame& frame = open.frame;
        double v[4];
        const auto read = [&](int count) {
            if (field.valueHeld && ReadSceneNumbers(field.value, v, count)) return true;
            // Only the first bad field is named in problem; a field that fails leaves its default
            // in the frame.
            if (frame.problem.empty()) {
                frame.problem = "its " + std::string(field.name) + " does not hold " +
                                std::to_string(count) + " numbers";
            }
            return false;
        };
        if (field.name == "translation") {
            if (read(3)) frame.translation = {v[0], v[1], v[2]};
        } else if (field.name == "rotation") {
            if (read(4)) frame.rotation = {v[0], v[1], v[2], v[3]};
        } else if (field.name == "scale") {
            if (read(3)) frame.scale = {v[0], v[1], v[2]};
        } else if (field.name == "scaleOrientation") {
            if (read(4)) frame.scaleOrientation = {v[0], v[1], v[2], v[3]};
        } else if (field.name == "center") {
            if (read(3)) frame.center = {v[0], v[1], v[2]};
        }
    }
}

void CSceneModelBuilder::EndNode(const CSourcePos&, std::uint64_t endOffset) {
    if (open_.empty()) return;
    // Moved out before pop_back, which destroys the back element.
    COpen open = std::move(open_.back());
    open_.pop_back();
    if (open.kind == COpen::Kind::kViewpoint) {
        CViewpointNode& node = model_.nodes[static_cast<std::size_t>(open.node)];
        node.endOffset = endOffset;
        if (node.topLevel) model_.lastTopLevelNode = open.node;
    } else if (open.kind == COpen::Kind::kFrame && open.frameId >= 0) {
        // The entry was made from the fields seen up to the first place inside; the final fields
        // replace them, but the parent set at creation is kept, since open.frame's own parent is
        // still -1.
        CSceneFrame& kept = model_.frames[static_cast<std::size_t>(open.frameId)];
        const int parent = kept.parent;
        kept = open.frame;
        kept.parent = parent;
    }
    if (open.def.empty()) return;
    CScope& scope = scopes_.back();
    const std::size_t endPlace = model_.places.size();
    // A DEF whose node holds no Viewpoint: with DEF A Group { Viewpoint {} } followed by DEF A
    // Group {}, a later USE A must add no places.
    if (endPlace == open.firstPlace) {
        // A name given again hides what it named before.
        if (const auto it = scope.find(open.def); it != scope.end()) scope.erase(it);
        return;
    }
    CDefined defined;
    defined.firstPlace = open.firstPlace;
    defined.endPlace = endPlace;
    // The frames around the node already have their entries: a place inside asked for them.
    defined.outerFrame = -1;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->kind == COpen::Kind::kFrame) {
            defined.outerFrame = it->frameId;
            break;
        }
    }
    // A later DEF of the same name replaces the entry.
    scope[open.def] = defined;
}

void CSceneModelBuilder::UseNode(std::string_view name, const CSourcePos& at) {
    // Only the current scope is searched, so a name DEF'd outside a PROTO body is not found inside
    // it; an unknown name adds nothing.
    const CScope& scope = scopes_.back();
    const auto it = scope.find(name);
    if (it == scope.end()) return;
    const CDefined defined = it->second;
    const int outer = InnermostFrame();
    // The places appended below lie past endPlace, so the loop never visits its own copies. The
    // place and each frame are taken by value because those push_backs may reallocate places and
    // frames.
    for (std::size_t i = defined.firstPlace; i < defined.endPlace; ++i) {
        const CViewpointPlace place = model_.places[i];
        // The frames between the place and the outside of the named node, innermost first,
        // hung again below the frame around this USE.
        std::vector<int> inner;
        for (int id = place.frame; id >= 0 && id != defined.outerFrame;
             id = model_.frames[static_cast<std::size_t>(id)].parent) {
            inner.push_back(id);
        }
        // E.g. DEF D Transform { Viewpoint {} } inside Transform A: the place's chain is D then A
        // and outerFrame is A, so inner holds only D, and USE D inside Transform B adds a copy of
        // D whose parent is B.
        int parent = outer;
        for (auto id = inner.rbegin(); id != inner.rend(); ++id) {
            CSceneFrame copy = model_.frames[static_cast<std::size_t>(*id)];
            copy.parent = parent;
            model_.frames.push_back(std::move(copy));
            parent = static_cast<int>(model_.frames.size() - 1);
        }
        AddPlace(place.node, parent, true, at);
    }
}

void CSceneModelBuilder::BeginProtoBody(std::string_view, const CSourcePos&) {
    // Each PROTO body gets a fresh scope; EndProtoBody ignores an unmatched end, so scopes_ keeps
    // one scope more than protoDepth_ and the file's scope is never popped.
    ++protoDepth_;
    scopes_.emplace_back();
}

void CSceneModelBuilder::EndProtoBody(const CSourcePos&) {
    if (protoDepth_ == 0) return;
    --protoDepth_;
    scopes_.pop_back();
}

int CSceneModelBuilder::InnermostFrame() {
    // The open frames from the innermost out to the first that already has its entry.
    std::vector<COpen*> waiting;
    int parent = -1;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->kind != COpen::Kind::kFrame) continue;
        if (it->frameId >= 0) {
            parent = it->frameId;
            break;
        }
        waiting.push_back(&*it);
    }
    // Entries are made outermost first so each parent index is already known: with open_ holding
    // T1, a Group and T2, neither entered yet, T1 gets entry n with parent -1, T2 gets n+1 with
    // parent n, and n+1 is returned.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        CSceneFrame entry = (*it)->frame;  // fields so far; EndNode writes the final ones
        entry.parent = parent;
        model_.frames.push_back(std::move(entry));
        parent = (*it)->frameId = static_cast<int>(model_.frames.size() - 1);
    }
    return parent;
}

void CSceneModelBuilder::AddPlace(int node, int frame, bool viaUse, const CSourcePos& useAt) {
    CViewpointPlace place;
    place.node = node;
    place.frame = frame;
    // A place counts as in a PROTO when its node lies in a PROTO body or the place itself, such as
    // a USE, stands inside one.
    place.inProto = model_.nodes[static_cast<std::size_t>(node)].inProto || protoDepth_ > 0;
    place.viaUse = viaUse;
    place.useAt = useAt;
    model_.places.push_back(place);
}
