// The Viewpoint text in its two forms, VRML's one-line node and X3D's element, written from
// ready field texts. Both programs write through these, so their lines cannot drift apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/axis_angle.h"
#include "geometry/format_number.h"
#include "geometry/vector3.h"

struct CViewpointFields {
    std::optional<std::string_view> defName;  // a checked VRML/X3D name: "DEF N Viewpoint", DEF='N'
    std::string_view position;      // "x y z", already in the number format
    std::string_view orientation;   // "x y z angle"
    // Written only when present, in this order after the orientation.
    std::optional<std::string_view> centerOfRotation;  // X3D only: VRML97 has no such field
    std::optional<std::string_view> fieldOfView;
    std::optional<std::string_view> description;       // raw UTF-8, escaped by the writer
    // X3D only, written when present: an OrthoViewpoint (fieldOfView then holds its four
    // edges, "-w -h w h"), and X3D 4's clipping distances and viewAll.
    bool ortho = false;
    std::optional<std::string_view> nearDistance, farDistance;
    bool viewAll = false;
};

// An OrthoViewpoint's fieldOfView, "-w -h w h" by the number rule: height across the picture's
// height, width = height * aspect.
std::string OrthoEdges(double height, double aspect, int decimals);

// ["DEF N "]"Viewpoint { position P orientation O fieldOfView F description "D" }", with '"' and '\'
// escaped by '\' in D. A centerOfRotation is not written.
void AppendVrmlViewpoint(std::string& out, const CViewpointFields& fields);
// "<Viewpoint [DEF='N'] position='P' orientation='O' centerOfRotation='T' fieldOfView='F'
// nearDistance='N' farDistance='F' viewAll='true' description='D'/>" (or <OrthoViewpoint .../>),
// with '&', '<', ''' and '"' written as entities in D.
void AppendX3dViewpoint(std::string& out, const CViewpointFields& fields);

// text with '&', '<', ''' and '"' as entities: both quote kinds, so the value survives whichever
// quotes a later tool puts around it.
void AppendXmlAttributeText(std::string& out, std::string_view text);

// The VRML line with no optional field and two decimals, straight from the numbers into a
// caller's buffer (room for kMaxPlainVrmlViewpoint characters); returns its end. The text is
// AppendVrmlViewpoint's for the same numbers: this is the batch's hot path.
inline constexpr std::size_t kMaxPlainVrmlViewpoint = 7 * kMaxNumberText + 64;
char* WritePlainVrmlViewpoint(char* p, const CVector3& position, const CAxisAngle& orientation);
