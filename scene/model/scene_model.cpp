/*
 * Builds a CSceneModel from parse events that arrive in document order: BeginNode, Field and
 * EndNode, with USE, PROTO body, EXTERNPROTO and UNIT events between them. Open nodes sit on the
 * open_ stack. Each Viewpoint becomes a node plus a place, whose frame is an index into
 * model_.frames, a tree linked by parent indices. Entries in that tree are made only when
 * InnermostFrame is asked for the frame around a place or Inline. A DEF remembers the range of
 * places and inlines made inside it, so a USE copies them with their inner frames hung again below
 * its own. PROTO bodies keep their own frames and IS targets, and instances bind these to given or
 * default values.
 */
#include "scene/model/scene_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

// Splits the text on white space, commas and brackets and parses each token. It succeeds only when
// exactly count finite numbers appear. For example, "0 0 10" with count 3 gives true, while "0 0"
// or "0 0 10 1" gives false after writing some entries of values.
bool ReadSceneNumbers(std::string_view text, double* values, int count) {
    int got = 0;
    std::size_t i = 0;
    // An MF field's brackets (an OrthoViewpoint's "[ -1 -1 1 1 ]") hold its numbers.
    const auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '[' || c == ']';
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
        // The ptr check rejects trailing characters such as "1.5x". The got == count check stops
        // an extra number before it is written past the end of values.
        if (error != std::errc() || ptr != token.data() + token.size() || !std::isfinite(value) ||
            got == count) {
            return false;
        }
        values[got++] = value;
        i = end;
    }
    return got == count;
}

namespace {

// Formats the position as "line:column" for messages.
std::string At(const CSourcePos& pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.column); }

// Why a node of this type, which has no fixed frame, leaves its children without one.
std::string NoFrameReason(std::string_view type, const CSourcePos& at) {
    const std::string where = std::string(type) + " (at " + At(at) + ")";
    if (type == "Script") return "it is held by a " + where + ", which does not place it in the scene";
    if (type == "ScreenGroup" || type == "LayoutGroup") {
        return "it is under a " + where + ", which places it on the screen: it has no fixed world frame";
    }
    if (type == "EspduTransform") return "it is under an " + where + ", which the network moves: it has no fixed world frame";
    // Called from BeginNode only for kNoFrame types. Script is handled above, so what reaches here
    // is GeoTransform or GeoLocation.
    return "it is under a " + where + ", whose frame comes from geographic coordinates that Ovix does not follow";
}

bool HoldsNodes(std::string_view type) { return type == "SFNode" || type == "MFNode"; }

}  // namespace

// nullopt means the type neither makes a frame nor blocks one. BeginNode then checks whether it is
// a PROTO instance.
std::optional<CSceneFrame::Kind> FrameKindOf(std::string_view type) {
    // X3D's nodes that transform their children with Transform's fields. CADAssembly and
    // HAnimSegment only group theirs.
    for (const std::string_view transforming : {"Transform", "CADPart", "HAnimHumanoid", "HAnimJoint", "HAnimSite"}) {
        if (type == transforming) return CSceneFrame::Kind::kTransform;
    }
    if (type == "Billboard") return CSceneFrame::Kind::kBillboard;
    for (const std::string_view unknowable :
         {"ScreenGroup", "LayoutGroup", "GeoTransform", "GeoLocation", "EspduTransform", "Script"}) {
        if (type == unknowable) return CSceneFrame::Kind::kNoFrame;
    }
    return std::nullopt;
}

// Names other than the five frame fields are ignored and count as success. Lengths are scaled by
// lengthUnit and rotation angles by angleUnit; scale is not scaled. For example, translation "1 2
// 3" with a length unit of 0.01 gives (0.01, 0.02, 0.03).
bool ReadFrameField(CSceneFrame& frame, std::string_view name, std::string_view value, bool held,
                    double angleUnit, double lengthUnit) {
    const int count = name == "translation" || name == "scale" || name == "center" ? 3
                      : name == "rotation" || name == "scaleOrientation"         ? 4
                                                                                  : 0;
    if (count == 0) return true;
    double v[4];
    // A value that is not held fails just like one that is not numbers. Only the first failure's
    // message is kept.
    if (!held || !ReadSceneNumbers(value, v, count)) {
        if (frame.problem.empty()) {
            frame.problem = "its " + std::string(name) + " does not hold " + std::to_string(count) + " numbers";
        }
        return false;
    }
    if (name == "translation") frame.translation = CVector3(v[0], v[1], v[2]).Scale(lengthUnit);
    if (name == "center") frame.center = CVector3(v[0], v[1], v[2]).Scale(lengthUnit);
    if (name == "scale") frame.scale = {v[0], v[1], v[2]};
    if (name == "rotation") frame.rotation = {v[0], v[1], v[2], v[3] * angleUnit};
    if (name == "scaleOrientation") frame.scaleOrientation = {v[0], v[1], v[2], v[3] * angleUnit};
    return true;
}

// Any name other than the seven checked here returns centerOfRotation, so callers must pass a
// known field name.
const CWrittenField& CViewpointNode::Field(std::string_view name) const {
    if (name == "position") return position;
    if (name == "orientation") return orientation;
    if (name == "fieldOfView") return fieldOfView;
    if (name == "description") return description;
    if (name == "nearDistance") return nearDistance;
    if (name == "farDistance") return farDistance;
    if (name == "viewAll") return viewAll;
    return centerOfRotation;
}

// Follows the parent links up to -1, then reverses them so the chain runs from the outermost frame
// in. A place at the root (frame -1) gives an empty chain.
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
    // Only DEF names outside PROTO bodies count. moreWatchedDefSeen keeps the first matching DEF
    // in document order, because the empty check skips every later node.
    if (!def.empty() && protoDepth_ == 0 && def == model_.watchedDef) model_.watchedDefSeen = true;
    if (!def.empty() && protoDepth_ == 0 && model_.moreWatchedDefSeen.empty()) {
        for (const std::string& name : model_.moreWatchedDefs) {
            if (def == name) model_.moreWatchedDefSeen = name;
        }
    }
    COpen open;
    open.type = type;
    open.def = def;
    // These mark where this node's places and inlines start, so EndNode can give the range to its
    // DEF.
    open.firstPlace = model_.places.size();
    open.firstInline = model_.inlines.size();
    open.at = at;
    const auto frameKind = FrameKindOf(type);
    // PROTO instances are recognised only outside PROTO bodies.
    const auto proto = protoDepth_ == 0 ? protos_.find(type) : protos_.end();
    if (type == "Viewpoint" || type == "OrthoViewpoint") {
        CViewpointNode node;
        node.type = type;
        node.def = def;
        node.at = at;
        node.insertOffset = insertOffset;
        node.inProto = protoDepth_ > 0;
        // A node is top level only when it is outside any PROTO and no node is open around it.
        node.topLevel = protoDepth_ == 0 && open_.empty();
        model_.nodes.push_back(std::move(node));
        open.kind = COpen::Kind::kViewpoint;
        open.node = static_cast<int>(model_.nodes.size() - 1);
        // A Viewpoint is placed at once. InnermostFrame makes the entries for the frames around
        // it, using the fields they have read so far.
        AddPlace(open.node, InnermostFrame(), false, {});
    } else if (frameKind) {
        open.kind = COpen::Kind::kFrame;
        open.frame.kind = *frameKind;
        open.frame.at = at;
        if (*frameKind == CSceneFrame::Kind::kNoFrame) open.frame.problem = NoFrameReason(type, at);
        // Inside a PROTO body at depth 1, the frame is also kept in the body's own tree. Its
        // parent is the nearest open node that has a body frame.
        if (CProtoDefinition* body = Defining()) {
            // Kept for the instances: where the body's node fields lead.
            CSceneFrame entry = open.frame;
            entry.parent = -1;
            for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
                if (it->bodyFrame >= 0) {
                    entry.parent = it->bodyFrame;
                    break;
                }
            }
            body->frames.push_back(std::move(entry));
            open.bodyFrame = static_cast<int>(body->frames.size() - 1);
        }
    } else if (proto != protos_.end()) {
        open.kind = COpen::Kind::kInstance;
        open.proto = &proto->second;
    }
    // Every node is pushed, plain ones included, so that each EndNode pops the matching node.
    open_.push_back(std::move(open));
}

void CSceneModelBuilder::Field(const CFieldText& field) {
    if (open_.empty()) return;
    COpen& open = open_.back();
    if (open.kind == COpen::Kind::kViewpoint) {
        CViewpointNode& node = model_.nodes[static_cast<std::size_t>(open.node)];
        // Keeps the smallest offset of any field of this Viewpoint.
        node.firstFieldOffset = std::min(node.firstFieldOffset, field.at.offset);
        const std::pair<std::string_view, CWrittenField*> known[] = {
            {"position", &node.position},
            {"orientation", &node.orientation},
            {"fieldOfView", &node.fieldOfView},
            {"description", &node.description},
            {"centerOfRotation", &node.centerOfRotation},
            {"nearDistance", &node.nearDistance},
            {"farDistance", &node.farDistance},
            {"viewAll", &node.viewAll}};
        // A field written twice keeps the later value.
        for (const auto& [name, written] : known) {
            if (field.name != name) continue;
            written->present = true;
            written->held = field.valueHeld;
            written->value = field.value;
            written->valueOffset = field.valueOffset;
            written->at = field.at;
            written->quote = field.quote;
        }
        return;
    }
    if (open.type == "Inline" && field.name == "url" && field.valueHeld) open.url = field.value;
    if (open.kind == COpen::Kind::kInstance) {
        // A node-valued field names where the children that follow go. InnermostFrame looks this
        // up in fieldFrames. Other held values are kept by name for BoundFrame.
        if (field.holdsNodes) {
            open.nodeField = field.name;
        } else if (field.valueHeld) {
            open.values[std::string(field.name)] = field.value;
        }
        return;
    }
    // In a PROTO body, "IS name": a frame field the instances give, or where the nodes of a
    // node field of the PROTO go.
    CProtoDefinition* body = Defining();
    if (body && field.valueHeld && field.value.starts_with("IS ")) {
        const std::string name(field.value.substr(3));
        const bool frameField = field.name == "translation" || field.name == "rotation" || field.name == "scale" ||
                                field.name == "scaleOrientation" || field.name == "center";
        // A frame field connected with IS is remembered as a (field, PROTO field) pair, and
        // BoundFrame fills it in for each instance.
        if (open.kind == COpen::Kind::kFrame && frameField) {
            open.frame.isFields.emplace_back(field.name, name);
            return;
        }
        // An IS to a node-valued PROTO field records a target: the body frame around it.
        // InstanceFrames hangs the instance's children below that frame. targets can hold the same
        // name more than once, and InstanceFrames counts such repeats.
        const auto declared = body->fields.find(name);
        if (declared != body->fields.end() && HoldsNodes(declared->second.type)) {
            CProtoDefinition::CTarget target;
            target.at = field.at;
            for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
                if (it->bodyFrame >= 0) {
                    target.frame = it->bodyFrame;
                    break;
                }
            }
            // When the node carrying the IS is itself an instance of another PROTO, target.why
            // records a reason. InstanceFrames then gives those children a frame with no place in
            // the world.
            if (protos_.count(open.type) != 0) {
                target.why = "PROTO " + defining_ + " passes its " + name + " on to an instance of " + open.type +
                             " (at " + At(field.at) + "), which Ovix does not follow";
            }
            body->targets.emplace(name, std::move(target));
        }
        return;
    }
    // Only Transform-kind frames read their fields. Billboard and no-frame nodes keep the default
    // values.
    if (open.kind == COpen::Kind::kFrame && open.frame.kind == CSceneFrame::Kind::kTransform) {
        ReadFrameField(open.frame, field.name, field.value, field.valueHeld, model_.units.angle, model_.units.length);
    }
}

void CSceneModelBuilder::EndNode(const CSourcePos&, std::uint64_t endOffset) {
    if (open_.empty()) return;
    COpen open = std::move(open_.back());
    open_.pop_back();
    if (open.kind == COpen::Kind::kViewpoint) {
        CViewpointNode& node = model_.nodes[static_cast<std::size_t>(open.node)];
        node.endOffset = endOffset;
        if (node.topLevel) model_.lastTopLevelNode = open.node;
    } else if (open.kind == COpen::Kind::kFrame) {
        // frameId is set only if a place or Inline inside asked for an entry. That entry was
        // written with the fields read up to then, so it is overwritten with the complete frame
        // while keeping the parent link made at that time.
        if (open.frameId >= 0) {
            CSceneFrame& kept = model_.frames[static_cast<std::size_t>(open.frameId)];
            const int parent = kept.parent;
            kept = open.frame;
            kept.parent = parent;
        }
        if (CProtoDefinition* body = Defining(); body && open.bodyFrame >= 0) {
            CSceneFrame& kept = body->frames[static_cast<std::size_t>(open.bodyFrame)];
            const int parent = kept.parent;
            kept = open.frame;
            kept.parent = parent;
        }
    } else if (open.kind == COpen::Kind::kInstance) {
        // Values given after the Viewpoints they move.
        for (const auto& [id, bodyFrame] : open.boundFrames) {
            CSceneFrame& kept = model_.frames[static_cast<std::size_t>(id)];
            const int parent = kept.parent;
            kept = BoundFrame(open, open.proto->frames[static_cast<std::size_t>(bodyFrame)]);
            kept.parent = parent;
        }
    }
    // The Inline is recorded at its end, with the frame around it. placesBefore is the number of
    // places listed before this point.
    if (open.type == "Inline" && protoDepth_ == 0) {
        CInlineRef ref;
        ref.url = open.url;
        ref.def = open.def;
        ref.at = open.at;
        ref.frame = InnermostFrame();
        ref.placesBefore = model_.places.size();
        model_.inlines.push_back(std::move(ref));
    }
    if (open.def.empty()) return;
    CScope& scope = scopes_.back();
    const std::size_t endPlace = model_.places.size();
    // A DEF with no places or inlines inside is removed from the scope, so a later USE of the name
    // copies nothing from an earlier node of the same name.
    if (endPlace == open.firstPlace && model_.inlines.size() == open.firstInline) {
        // A name given again hides what it named before.
        if (const auto it = scope.find(open.def); it != scope.end()) scope.erase(it);
        return;
    }
    CDefined defined;
    defined.firstPlace = open.firstPlace;
    defined.endPlace = endPlace;
    defined.firstInline = open.firstInline;
    defined.endInline = model_.inlines.size();
    // The frames around the node already have their entries: a place inside asked for them.
    defined.outerFrame = -1;
    // The stop for Rehang is the nearest enclosing frame, or the frame of the current node field
    // of the nearest instance. It is -1 when neither exists.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->kind == COpen::Kind::kFrame) {
            defined.outerFrame = it->frameId;
            break;
        }
        if (it->kind == COpen::Kind::kInstance) {
            const auto entry = it->fieldFrames.find(it->nodeField);
            defined.outerFrame = entry == it->fieldFrames.end() ? -1 : entry->second;
            break;
        }
    }
    // A later DEF with the same name replaces this entry.
    scope[open.def] = defined;
}

void CSceneModelBuilder::UseNode(std::string_view name, const CSourcePos& at) {
    const CScope& scope = scopes_.back();
    const auto it = scope.find(name);
    // Names that are unknown, or were dropped for having no places, are ignored.
    if (it == scope.end()) return;
    const CDefined defined = it->second;
    const int outer = InnermostFrame();
    for (std::size_t i = defined.firstPlace; i < defined.endPlace; ++i) {
        // The place is copied before AddPlace appends to the same container.
        const CViewpointPlace place = model_.places[i];
        // For example, take DEF A Transform { Viewpoint } under frame 2, where A's entry is frame
        // 5 with parent 2, so outerFrame is 2. A USE A under frame 7 copies frame 5 as a new frame
        // with parent 7, and the new place takes that new frame.
        AddPlace(place.node, Rehang(place.frame, defined.outerFrame, outer), true, at);
    }
    // Inside a PROTO body, only places are copied; Inline references are not.
    if (protoDepth_ > 0) return;
    for (std::size_t i = defined.firstInline; i < defined.endInline; ++i) {
        CInlineRef ref = model_.inlines[i];
        ref.frame = Rehang(ref.frame, defined.outerFrame, outer);
        ref.at = at;
        // The copy counts the places listed up to this USE, not those before the original Inline.
        ref.placesBefore = model_.places.size();
        model_.inlines.push_back(std::move(ref));
    }
}

// Copies the chain from frame up to (but not including) stop, hanging the copies outermost first
// below parent, and returns the innermost copy. If frame equals stop, nothing is copied and parent
// is returned. Every call makes new copies.
int CSceneModelBuilder::Rehang(int frame, int stop, int parent) {
    // The frames between the place and the outside of the named node, innermost first, hung
    // again below the frame around this USE.
    std::vector<int> inner;
    for (int id = frame; id >= 0 && id != stop; id = model_.frames[static_cast<std::size_t>(id)].parent) {
        inner.push_back(id);
    }
    for (auto id = inner.rbegin(); id != inner.rend(); ++id) {
        CSceneFrame copy = model_.frames[static_cast<std::size_t>(*id)];
        copy.parent = parent;
        model_.frames.push_back(std::move(copy));
        parent = static_cast<int>(model_.frames.size() - 1);
    }
    return parent;
}

void CSceneModelBuilder::BeginProtoBody(std::string_view protoName, const CSourcePos&) {
    // Nested bodies only raise the depth. Only the outermost body clears its frames and targets.
    // Its fields are kept, because interface fields may come before the body.
    ++protoDepth_;
    // Each body has its own scope, so DEF names inside it do not reach the scene or other bodies.
    scopes_.emplace_back();
    if (protoDepth_ == 1) {
        defining_ = protoName;
        if (firstProto_.empty()) firstProto_ = protoName;
        CProtoDefinition& body = protos_[defining_];
        body.frames.clear();
        body.targets.clear();
        body.external = false;
    }
}

void CSceneModelBuilder::EndProtoBody(const CSourcePos&) {
    // An end without a matching begin is ignored.
    if (protoDepth_ == 0) return;
    --protoDepth_;
    scopes_.pop_back();
    if (protoDepth_ == 0) defining_.clear();
}

void CSceneModelBuilder::ExternProto(const CExternProtoText& declaration) {
    // Without a reader, or when it fails, the declaration stays external: its fields have types
    // but no default values. externWhy holds the reader's reason, which InstanceFrames reports.
    if (protoDepth_ > 0) return;
    CProtoDefinition& proto = protos_[declaration.name];
    proto = CProtoDefinition();
    proto.external = true;
    if (!declaration.urls.empty()) proto.externUrl = declaration.urls.front();
    for (const CExternProtoText::CField& field : declaration.fields) proto.fields[field.name] = {field.type, {}};
    if (!externReader_) return;
    CProtoDefinition body;
    if (std::string why = externReader_(declaration, &body); !why.empty()) {
        proto.externWhy = std::move(why);
        return;
    }
    // The declaration's interface is the file's PROTO's, with its defaults.
    proto = std::move(body);
    proto.external = false;
}

void CSceneModelBuilder::ProtoInterfaceField(std::string_view protoName, const CExternProtoText::CField& field,
                                             std::string_view value) {
    // Classic: inside the body just begun; XML: before it.
    if (protoDepth_ > 1 || (protoDepth_ == 1 && protoName != defining_)) return;
    // Stores the type and default value, which BoundFrame uses when an instance gives no value.
    protos_[std::string(protoName)].fields[field.name] = {field.type, std::string(value)};
}

void CSceneModelBuilder::Unit(std::string_view category, std::string_view name, std::string_view factor) {
    double value = 0;
    // The factor must be one positive number, and other categories are ignored. Only fields read
    // after this call use the new factor.
    if (!ReadSceneNumbers(factor, &value, 1) || !(value > 0)) return;
    if (category == "angle") {
        model_.units.angle = value;
        model_.units.angleName = name;
    } else if (category == "length") {
        model_.units.length = value;
        model_.units.lengthName = name;
    }
}

void CSceneModelBuilder::IsField(std::string_view nodeField, std::string_view protoField, const CSourcePos& at) {
    // The connection is turned into the written form "IS name" so that Field handles it the same
    // way as a written IS.
    const std::string value = "IS " + std::string(protoField);
    CFieldText field;
    field.name = nodeField;
    field.value = value;
    field.at = at;
    Field(field);
}

CProtoDefinition* CSceneModelBuilder::Defining() {
    // Only the outermost PROTO body is being defined. Nested bodies return null, so nothing inside
    // them is recorded.
    if (protoDepth_ != 1 || defining_.empty()) return nullptr;
    return &protos_[defining_];
}

// Each IS field takes the instance's given value, or else the PROTO's declared default, or else an
// empty value. An empty value fails ReadFrameField, and problem then names the IS connection,
// replacing any earlier message.
CSceneFrame CSceneModelBuilder::BoundFrame(const COpen& instance, const CSceneFrame& bodyFrame) const {
    CSceneFrame frame = bodyFrame;
    for (const auto& [field, name] : bodyFrame.isFields) {
        const auto given = instance.values.find(name);
        const auto declared = instance.proto->fields.find(name);
        std::string_view value;
        if (given != instance.values.end()) {
            value = given->second;
        } else if (declared != instance.proto->fields.end()) {
            value = declared->second.value;
        }
        if (!ReadFrameField(frame, field, value, true, model_.units.angle, model_.units.length)) {
            frame.problem = "its " + field + " IS " + name + ", which does not hold its numbers here";
        }
    }
    return frame;
}

// Returns the frame for the children in the instance's current node field. An external PROTO, a
// field that reaches no node or several nodes, or a target with a why each give one no-frame entry
// below parent. Otherwise the body's frames around the single target are copied and bound.
int CSceneModelBuilder::InstanceFrames(COpen& instance, int parent) {
    const CProtoDefinition& proto = *instance.proto;
    const std::string& field = instance.nodeField;
    const auto noFrame = [&](std::string why) {
        CSceneFrame frame;
        frame.kind = CSceneFrame::Kind::kNoFrame;
        frame.problem = std::move(why);
        frame.parent = parent;
        model_.frames.push_back(std::move(frame));
        return static_cast<int>(model_.frames.size() - 1);
    };
    const std::string named = "it is given in the field " + field + " of an instance of " + instance.type;
    if (proto.external) {
        if (!proto.externWhy.empty()) return noFrame(named + ", an EXTERNPROTO whose body was not read: " + proto.externWhy);
        return noFrame(named + ", an EXTERNPROTO whose body is in another file (" + proto.externUrl + ")");
    }
    const auto [first, last] = proto.targets.equal_range(field);
    const auto count = std::distance(first, last);
    if (count == 0) return noFrame(named + ", which reaches no node in the PROTO's body");
    if (count > 1) {
        return noFrame(named + ", which reaches " + std::to_string(count) + " nodes in the PROTO's body (at " +
                       At(first->second.at) + " and " + At(std::next(first)->second.at) + ")");
    }
    if (!first->second.why.empty()) return noFrame(first->second.why);
    // The body's frames around that place, outermost first, hung below parent.
    std::vector<int> chain;
    // For example, a target at body frame 1 whose parent is 0 gives the chain [1, 0]. It is hung
    // as 0, then 1, below parent.
    for (int id = first->second.frame; id >= 0; id = proto.frames[static_cast<std::size_t>(id)].parent) {
        chain.push_back(id);
    }
    for (auto id = chain.rbegin(); id != chain.rend(); ++id) {
        const CSceneFrame& bodyFrame = proto.frames[static_cast<std::size_t>(*id)];
        CSceneFrame frame = BoundFrame(instance, bodyFrame);
        frame.parent = parent;
        model_.frames.push_back(std::move(frame));
        parent = static_cast<int>(model_.frames.size() - 1);
        // Frames that depend on IS values are recorded so EndNode can bind them again with the
        // final values.
        if (!bodyFrame.isFields.empty()) instance.boundFrames.emplace_back(parent, *id);
    }
    return parent;
}

// Returns the frame around the current point, or -1 at the root. Viewpoints and plain nodes are
// skipped. The walk stops at the first frame or instance field that already has an entry. Entries
// for the frames inside it are then made outermost first, each below the one before.
int CSceneModelBuilder::InnermostFrame() {
    // The open frames from the innermost out to the first that already has its entry.
    std::vector<COpen*> waiting;
    int parent = -1;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (it->kind == COpen::Kind::kFrame) {
            if (it->frameId >= 0) {
                parent = it->frameId;
                break;
            }
        } else if (it->kind == COpen::Kind::kInstance) {
            if (const auto entry = it->fieldFrames.find(it->nodeField); entry != it->fieldFrames.end()) {
                parent = entry->second;
                break;
            }
        } else {
            continue;
        }
        waiting.push_back(&*it);
    }
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        COpen& open = **it;
        if (open.kind == COpen::Kind::kInstance) {
            // Caching the entry per node field means later places in the same field reuse it.
            parent = open.fieldFrames[open.nodeField] = InstanceFrames(open, parent);
            continue;
        }
        CSceneFrame entry = open.frame;  // fields so far; EndNode writes the final ones
        entry.parent = parent;
        model_.frames.push_back(std::move(entry));
        parent = open.frameId = static_cast<int>(model_.frames.size() - 1);
    }
    return parent;
}

void CSceneModelBuilder::AddPlace(int node, int frame, bool viaUse, const CSourcePos& useAt) {
    CViewpointPlace place;
    place.node = node;
    place.frame = frame;
    // A place is in a PROTO when either its Viewpoint was declared in a body or this USE of it
    // happens inside one.
    place.inProto = model_.nodes[static_cast<std::size_t>(node)].inProto || protoDepth_ > 0;
    place.viaUse = viaUse;
    place.useAt = useAt;
    model_.places.push_back(place);
}
