// CSceneModel: what ovix-cli needs to know of a scene, whatever its encoding: each Viewpoint
// node with its fields as written and where they stand, each place the node is seen from (its
// own and every USE of it or of a node around it), and the Transforms and Billboards around
// those places. CSceneModelBuilder fills it from a scanner's CSceneEvents; memory grows with the
// number of Viewpoints, not with the size of the scene.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/axis_angle.h"
#include "geometry/vector3.h"
#include "scene/scene_events.h"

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

// A Transform or Billboard around a Viewpoint, its fields as numbers (defaults where absent).
struct CSceneFrame {
    enum class Kind { kTransform, kBillboard };
    Kind kind = Kind::kTransform;
    CVector3 translation{0, 0, 0};
    CAxisAngle rotation{0, 0, 1, 0};
    CVector3 scale{1, 1, 1};
    CAxisAngle scaleOrientation{0, 0, 1, 0};
    CVector3 center{0, 0, 0};
    std::string problem;   // a field that does not hold its numbers ("rotation IS r"...): no frame
    CSourcePos at;
    int parent = -1;       // the next frame outwards, -1 at the top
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

    // The field of that name; centerOfRotation for any name but the other four.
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

struct CSceneModel {
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::vector<CViewpointNode> nodes;
    std::vector<CViewpointPlace> places;  // in file order
    std::vector<CSceneFrame> frames;
    bool sceneStartKnown = false;         // false for an empty <Scene/>
    std::uint64_t sceneStartOffset = 0;
    bool sceneStartAtLineStart = true;
    int lastTopLevelNode = -1;            // the last top-level Viewpoint, -1 when none
    std::string lineEnding = "\n";        // the file's first, for what is inserted
    CXmlCharset xmlCharset = CXmlCharset::kUtf8;  // X3D XML: how its attribute bytes read
    // Set before the scan: is this DEF name given to any node (outside PROTO bodies)? Only this
    // one name is watched, so memory does not grow with the names of a big scene.
    std::string watchedDef;
    bool watchedDefSeen = false;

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
    void XmlCharset(CXmlCharset charset) override { model_.xmlCharset = charset; }

private:
    struct COpen {
        enum class Kind { kOther, kFrame, kViewpoint };
        Kind kind = Kind::kOther;
        std::string def;
        int node = -1;            // kViewpoint: its node
        int frameId = -1;         // kFrame: its entry in model.frames once a Viewpoint needs it
        CSceneFrame frame;        // kFrame: the fields read so far
        std::size_t firstPlace = 0;  // places added while this node is open belong to it
    };
    // What a DEF name stands for when it is USEd: the places inside the named node, and the
    // frame just outside it (so a USE can hang copies of their inner frames elsewhere).
    struct CDefined {
        std::size_t firstPlace = 0;
        std::size_t endPlace = 0;
        int outerFrame = -1;
    };
    using CScope = std::map<std::string, CDefined, std::less<>>;

    int InnermostFrame();  // gives the open frames their model entries on the way
    void AddPlace(int node, int frame, bool viaUse, const CSourcePos& useAt);

    CSceneModel& model_;
    std::vector<COpen> open_;
    std::vector<CScope> scopes_{1};  // a PROTO body has names of its own
    int protoDepth_ = 0;
};
