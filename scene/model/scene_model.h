// CSceneModel: what ovix-cli needs to know of a scene, whatever its encoding: each Viewpoint
// node with its fields as written and where they stand, each place the node is seen from (its
// own and every USE of it or of a node around it), and the Transforms and Billboards around
// those places. CSceneModelBuilder fills it from a scanner's CSceneEvents; memory grows with the
// number of Viewpoints, not with the size of the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"
#include "scene/read/scene_events.h"

// Exactly count finite numbers separated by white space or commas, as a field's value holds them.
bool ReadSceneNumbers(std::string_view text, double* values, int count);

// One field of a Viewpoint as it stands in the file.
struct CWrittenField {
    bool present = false;
    bool held = true;            // false: too long to keep (value is empty)
    std::string value;           // classic: as spelled (a string with its quotes); XML: between the quotes
    std::uint64_t valueOffset = 0;
    CSourcePos at;               // where the field's name starts
    char quote = 0;              // XML only
};

// A node around a Viewpoint that moves its children: a Transform (or one of X3D's nodes with the
// same fields, CADPart, HAnimJoint...), its fields as numbers (defaults where absent), lengths in
// base units and angles in radians; a Billboard; or a node through which no fixed world frame
// is known (kNoFrame: problem says why).
struct CSceneFrame {
    enum class Kind { kTransform, kBillboard, kNoFrame };
    Kind kind = Kind::kTransform;
    CVector3 translation{0, 0, 0};
    CAxisAngle rotation{0, 0, 1, 0};
    CVector3 scale{1, 1, 1};
    CAxisAngle scaleOrientation{0, 0, 1, 0};
    CVector3 center{0, 0, 0};
    std::string problem;   // a field that does not hold its numbers ("rotation IS r"...): no frame
    CSourcePos at;
    int parent = -1;       // the next frame outwards, -1 at the top
    // In a PROTO body: the fields given by the PROTO's own ("translation IS where"), each
    // instance's value or the default filling them in.
    std::vector<std::pair<std::string, std::string>> isFields;
};

// What kind of frame a node of that type makes around its children, if any.
std::optional<CSceneFrame::Kind> FrameKindOf(std::string_view type);
// Reads one field of a Transform-like frame (other names are left alone); false with
// frame.problem set when it does not hold its numbers. Angles are scaled by angleUnit, lengths
// by lengthUnit.
bool ReadFrameField(CSceneFrame& frame, std::string_view name, std::string_view value, bool held,
                    double angleUnit, double lengthUnit);

// A PROTO of the scene, as far as the world frame of its instances' node fields needs it.
struct CProtoDefinition {
    struct CInterfaceField {
        std::string type, value;  // "SFVec3f", the default as written
    };
    // Where the nodes of one of its fields go: the innermost frame of the body around that
    // place (-1 for none), or why there is no world frame there.
    struct CTarget {
        int frame = -1;
        std::string why;
        CSourcePos at;  // the node whose field IS it
    };
    std::map<std::string, CInterfaceField, std::less<>> fields;
    std::vector<CSceneFrame> frames;  // of the body, parents among them
    std::multimap<std::string, CTarget, std::less<>> targets;
    bool external = false;            // an EXTERNPROTO whose body was not read
    std::string externUrl;            // its first URL
    std::string externWhy;            // why it was not read, when that was tried
};

// X3D's UNIT statements as a scene declares them: what one of its units is in base units.
struct CSceneUnits {
    double angle = 1;   // radians
    double length = 1;  // metres
    std::string angleName, lengthName;  // empty when not declared
    bool Default() const { return angle == 1 && length == 1; }
};

struct CViewpointNode {
    std::string type;      // "Viewpoint" or "OrthoViewpoint"
    std::string def;       // empty when none
    CSourcePos at;         // where the node (its DEF) starts
    std::uint64_t insertOffset = 0;  // where an absent field goes
    std::uint64_t endOffset = 0;     // just after the node
    std::uint64_t firstFieldOffset = UINT64_MAX;  // where its first field's name starts
    bool inProto = false;
    bool topLevel = false;           // not inside any node nor PROTO
    CWrittenField position, orientation, fieldOfView, description, centerOfRotation;
    CWrittenField nearDistance, farDistance, viewAll;  // X3D 4

    // The field of that name; centerOfRotation for any name but the other seven.
    const CWrittenField& Field(std::string_view name) const;
};

// One place a Viewpoint is seen from: one listing entry.
struct CViewpointPlace {
    int node = 0;          // index in CSceneModel::nodes
    int frame = -1;        // innermost enclosing frame, -1 for none
    bool inProto = false;
    bool viaUse = false;   // reached through a USE
    CSourcePos useAt;      // that USE, when viaUse
};

struct CSceneModel;

// An Inline of the scene (outside PROTO bodies), one per place as Viewpoints are: a USE of it,
// or of a group around it, is another.
struct CInlineRef {
    std::string url;        // the url field as written
    std::string def;        // the Inline's DEF name, empty when none
    CSourcePos at;          // where the Inline (or the USE) starts
    int frame = -1;         // the innermost frame around it
    std::size_t placesBefore = 0;  // the Viewpoint places listed before it
    // Set by FollowInlines (scene/read/inline_files.h): the file read, or why none was.
    std::string path;
    std::string canonical;
    std::shared_ptr<const CSceneModel> model;
    std::string problem;
};

struct CSceneModel {
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::string path;                     // the file it was read from, as named
    std::vector<CViewpointNode> nodes;
    std::vector<CViewpointPlace> places;  // in file order
    std::vector<CSceneFrame> frames;
    bool sceneStartKnown = false;         // false for an empty <Scene/>
    std::uint64_t sceneStartOffset = 0;
    bool sceneStartAtLineStart = true;
    int lastTopLevelNode = -1;            // the last top-level Viewpoint, -1 when none
    std::string lineEnding = "\n";        // the file's first, for what is inserted
    CSceneUnits units;
    CXmlCharset xmlCharset = CXmlCharset::kUtf8;  // X3D XML: how its attribute bytes read
    std::vector<CInlineRef> inlines;      // in file order
    // Set before the scan: is this DEF name given to any node (outside PROTO bodies)? Only this
    // one name is watched, so memory does not grow with the names of a big scene.
    std::string watchedDef;
    bool watchedDefSeen = false;
    // A few more names watched the same way (a tour's nodes); the first of them found, if any.
    std::vector<std::string> moreWatchedDefs;
    std::string moreWatchedDefSeen;

    // The frame chain of a place, outermost first.
    std::vector<const CSceneFrame*> Chain(const CViewpointPlace& place) const;
    bool UnderBillboard(const CViewpointPlace& place) const;
};

class CSceneModelBuilder : public CSceneEvents {
public:
    explicit CSceneModelBuilder(CSceneModel& model) : model_(model) {}

    void SceneStart(std::uint64_t insertOffset, bool atLineStart) override;
    void BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                   std::uint64_t insertOffset) override;
    void Field(const CFieldText& field) override;
    void EndNode(const CSourcePos& at, std::uint64_t endOffset) override;
    void UseNode(std::string_view name, const CSourcePos& at) override;
    void BeginProtoBody(std::string_view protoName, const CSourcePos& at) override;
    void EndProtoBody(const CSourcePos& at) override;
    void ExternProto(const CExternProtoText& declaration) override;
    void ProtoInterfaceField(std::string_view protoName, const CExternProtoText::CField& field,
                             std::string_view value) override;
    void Unit(std::string_view category, std::string_view name, std::string_view factor) override;
    void IsField(std::string_view nodeField, std::string_view protoField, const CSourcePos& at) override;

    // The PROTOs read so far (top-level ones), by name, and the name of the first one.
    const std::map<std::string, CProtoDefinition, std::less<>>& Protos() const { return protos_; }
    const std::string& FirstProto() const { return firstProto_; }
    // Set, an EXTERNPROTO's body is asked of it: it fills in the PROTO the declaration names
    // from its file and returns "", or returns why it could not.
    using CExternReader = std::function<std::string(const CExternProtoText&, CProtoDefinition*)>;
    void SetExternReader(CExternReader reader) { externReader_ = std::move(reader); }
    void XmlCharset(CXmlCharset charset) override { model_.xmlCharset = charset; }

private:
    struct COpen {
        enum class Kind { kOther, kFrame, kViewpoint, kInstance };
        Kind kind = Kind::kOther;
        std::string type;
        std::string def;
        int node = -1;            // kViewpoint: its node
        int frameId = -1;         // kFrame: its entry in model.frames once a Viewpoint needs it
        CSceneFrame frame;        // kFrame: the fields read so far
        int bodyFrame = -1;       // kFrame in a PROTO body: its entry in that PROTO's frames
        std::size_t firstPlace = 0;  // places added while this node is open belong to it
        std::size_t firstInline = 0;  // and Inlines
        std::string url;              // an Inline's url as written
        CSourcePos at;
        // kInstance: the PROTO, the node field being read, the innermost entry in model.frames
        // of each node field that held a Viewpoint, the entries whose fields come from the
        // instance (with the body frame they copy), and the values given for those.
        const CProtoDefinition* proto = nullptr;
        std::string nodeField;
        std::map<std::string, int, std::less<>> fieldFrames;
        std::vector<std::pair<int, int>> boundFrames;
        std::map<std::string, std::string, std::less<>> values;
    };
    // What a DEF name stands for when it is USEd: the places inside the named node, and the
    // frame just outside it (so a USE can hang copies of their inner frames elsewhere).
    struct CDefined {
        std::size_t firstPlace = 0;
        std::size_t endPlace = 0;
        std::size_t firstInline = 0;
        std::size_t endInline = 0;
        int outerFrame = -1;
    };
    using CScope = std::map<std::string, CDefined, std::less<>>;

    int InnermostFrame();  // gives the open frames their model entries on the way
    int InstanceFrames(COpen& instance, int parent);
    // The frames from frame out to (not including) stop, copied below parent: the frame of the
    // copy, for a USE of a group around it.
    int Rehang(int frame, int stop, int parent);
    CSceneFrame BoundFrame(const COpen& instance, const CSceneFrame& bodyFrame) const;
    void AddPlace(int node, int frame, bool viaUse, const CSourcePos& useAt);
    CProtoDefinition* Defining();  // the PROTO whose body is being read, if a top-level one

    CSceneModel& model_;
    std::vector<COpen> open_;
    std::vector<CScope> scopes_{1};  // a PROTO body has names of its own
    int protoDepth_ = 0;
    std::map<std::string, CProtoDefinition, std::less<>> protos_;
    std::string defining_;
    std::string firstProto_;
    CExternReader externReader_;
};
