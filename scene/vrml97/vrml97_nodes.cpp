/*
 * A constant table, kept in byte order of node name, gives each VRML97 node type the fields it has
 * and the kind of value each holds. FindNode finds a row by binary search; IsVrml97Node asks only
 * whether a row exists, while FindVrml97Field then scans that row's fields in order, so names must
 * match exactly, case included ("box" or "Box.Size" are not found). DefaultContainerField answers
 * a separate question from its own short list: which field of its parent a child node goes into
 * when none is named. Nothing here changes once built, so every lookup only reads.
 */
#include "scene/vrml97/vrml97_nodes.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

using K = CVrml97Kind;

// One row: a node type and its fields. A field missing from a row counts as one VRML97 lacks, so
// CVrml97LeftOut::Field drops it outside PROTO bodies (Box has only size, so Box.solid goes). The
// kind decides what a dropped child leaves behind: LOD's level and Switch's choice are kNodes and
// get "[ ]", while Shape's geometry is kNode and gets "NULL".
struct CNodeFields {
    std::string_view node;
    std::initializer_list<CVrml97Field> fields;
};

// Bounding boxes are shared by the grouping nodes.
#define OVIX_BBOX {"bboxCenter", K::kNumbers}, {"bboxSize", K::kNumbers}
// Unlike OVIX_BBOX, which yields two entries spliced into a longer list, this yields a whole
// braced list and stands in for a row's field list, so each interpolator row has exactly key and
// keyValue. Any other field written on an interpolator with a non-empty value, outside a PROTO
// body, is therefore dropped.
#define OVIX_INTERPOLATOR {{"key", K::kNumberList}, {"keyValue", K::kNumberList}}

// Sorted by node name.
const CNodeFields kNodes[] = {
    {"Anchor", {{"children", K::kNodes}, {"description", K::kString}, {"parameter", K::kStrings},
                {"url", K::kStrings}, OVIX_BBOX}},
    {"Appearance", {{"material", K::kNode}, {"texture", K::kNode}, {"textureTransform", K::kNode}}},
    {"AudioClip", {{"description", K::kString}, {"loop", K::kBool}, {"pitch", K::kNumbers},
                   {"startTime", K::kNumbers}, {"stopTime", K::kNumbers}, {"url", K::kStrings}}},
    {"Background", {{"groundAngle", K::kNumberList}, {"groundColor", K::kNumberList},
                    {"backUrl", K::kStrings}, {"bottomUrl", K::kStrings}, {"frontUrl", K::kStrings},
                    {"leftUrl", K::kStrings}, {"rightUrl", K::kStrings}, {"topUrl", K::kStrings},
                    {"skyAngle", K::kNumberList}, {"skyColor", K::kNumberList}}},
    {"Billboard", {{"axisOfRotation", K::kNumbers}, {"children", K::kNodes}, OVIX_BBOX}},
    {"Box", {{"size", K::kNumbers}}},
    {"Collision", {{"children", K::kNodes}, {"collide", K::kBool}, {"proxy", K::kNode}, OVIX_BBOX}},
    {"Color", {{"color", K::kNumberList}}},
    {"ColorInterpolator", OVIX_INTERPOLATOR},
    {"Cone", {{"bottomRadius", K::kNumbers}, {"height", K::kNumbers}, {"side", K::kBool},
              {"bottom", K::kBool}}},
    {"Coordinate", {{"point", K::kNumberList}}},
    {"CoordinateInterpolator", OVIX_INTERPOLATOR},
    {"Cylinder", {{"bottom", K::kBool}, {"height", K::kNumbers}, {"radius", K::kNumbers},
                  {"side", K::kBool}, {"top", K::kBool}}},
    {"CylinderSensor", {{"autoOffset", K::kBool}, {"diskAngle", K::kNumbers}, {"enabled", K::kBool},
                        {"maxAngle", K::kNumbers}, {"minAngle", K::kNumbers}, {"offset", K::kNumbers}}},
    {"DirectionalLight", {{"ambientIntensity", K::kNumbers}, {"color", K::kNumbers},
                          {"direction", K::kNumbers}, {"intensity", K::kNumbers}, {"on", K::kBool}}},
    {"ElevationGrid", {{"color", K::kNode}, {"normal", K::kNode}, {"texCoord", K::kNode},
                       {"height", K::kNumberList}, {"ccw", K::kBool}, {"colorPerVertex", K::kBool},
                       {"creaseAngle", K::kNumbers}, {"normalPerVertex", K::kBool}, {"solid", K::kBool},
                       {"xDimension", K::kNumbers}, {"xSpacing", K::kNumbers},
                       {"zDimension", K::kNumbers}, {"zSpacing", K::kNumbers}}},
    {"Extrusion", {{"beginCap", K::kBool}, {"ccw", K::kBool}, {"convex", K::kBool},
                   {"creaseAngle", K::kNumbers}, {"crossSection", K::kNumberList}, {"endCap", K::kBool},
                   {"orientation", K::kNumberList}, {"scale", K::kNumberList}, {"solid", K::kBool},
                   {"spine", K::kNumberList}}},
    {"Fog", {{"color", K::kNumbers}, {"fogType", K::kString}, {"visibilityRange", K::kNumbers}}},
    {"FontStyle", {{"family", K::kStrings}, {"horizontal", K::kBool}, {"justify", K::kStrings},
                   {"language", K::kString}, {"leftToRight", K::kBool}, {"size", K::kNumbers},
                   {"spacing", K::kNumbers}, {"style", K::kString}, {"topToBottom", K::kBool}}},
    {"Group", {{"children", K::kNodes}, OVIX_BBOX}},
    {"ImageTexture", {{"url", K::kStrings}, {"repeatS", K::kBool}, {"repeatT", K::kBool}}},
    {"IndexedFaceSet", {{"color", K::kNode}, {"coord", K::kNode}, {"normal", K::kNode},
                        {"texCoord", K::kNode}, {"ccw", K::kBool}, {"colorIndex", K::kNumberList},
                        {"colorPerVertex", K::kBool}, {"convex", K::kBool}, {"coordIndex", K::kNumberList},
                        {"creaseAngle", K::kNumbers}, {"normalIndex", K::kNumberList},
                        {"normalPerVertex", K::kBool}, {"solid", K::kBool},
                        {"texCoordIndex", K::kNumberList}}},
    {"IndexedLineSet", {{"color", K::kNode}, {"coord", K::kNode}, {"colorIndex", K::kNumberList},
                        {"colorPerVertex", K::kBool}, {"coordIndex", K::kNumberList}}},
    {"Inline", {{"url", K::kStrings}, OVIX_BBOX}},
    {"LOD", {{"level", K::kNodes}, {"center", K::kNumbers}, {"range", K::kNumberList}}},
    {"Material", {{"ambientIntensity", K::kNumbers}, {"diffuseColor", K::kNumbers},
                  {"emissiveColor", K::kNumbers}, {"shininess", K::kNumbers},
                  {"specularColor", K::kNumbers}, {"transparency", K::kNumbers}}},
    {"MovieTexture", {{"loop", K::kBool}, {"speed", K::kNumbers}, {"startTime", K::kNumbers},
                      {"stopTime", K::kNumbers}, {"url", K::kStrings}, {"repeatS", K::kBool},
                      {"repeatT", K::kBool}}},
    {"NavigationInfo", {{"avatarSize", K::kNumberList}, {"headlight", K::kBool}, {"speed", K::kNumbers},
                        {"type", K::kStrings}, {"visibilityLimit", K::kNumbers}}},
    {"Normal", {{"vector", K::kNumberList}}},
    {"NormalInterpolator", OVIX_INTERPOLATOR},
    {"OrientationInterpolator", OVIX_INTERPOLATOR},
    {"PixelTexture", {{"image", K::kNumbers}, {"repeatS", K::kBool}, {"repeatT", K::kBool}}},
    {"PlaneSensor", {{"autoOffset", K::kBool}, {"enabled", K::kBool}, {"maxPosition", K::kNumbers},
                     {"minPosition", K::kNumbers}, {"offset", K::kNumbers}}},
    {"PointLight", {{"ambientIntensity", K::kNumbers}, {"attenuation", K::kNumbers}, {"color", K::kNumbers},
                    {"intensity", K::kNumbers}, {"location", K::kNumbers}, {"on", K::kBool},
                    {"radius", K::kNumbers}}},
    {"PointSet", {{"color", K::kNode}, {"coord", K::kNode}}},
    {"PositionInterpolator", OVIX_INTERPOLATOR},
    {"ProximitySensor", {{"center", K::kNumbers}, {"size", K::kNumbers}, {"enabled", K::kBool}}},
    {"ScalarInterpolator", OVIX_INTERPOLATOR},
    {"Shape", {{"appearance", K::kNode}, {"geometry", K::kNode}}},
    {"Sound", {{"direction", K::kNumbers}, {"intensity", K::kNumbers}, {"location", K::kNumbers},
               {"maxBack", K::kNumbers}, {"maxFront", K::kNumbers}, {"minBack", K::kNumbers},
               {"minFront", K::kNumbers}, {"priority", K::kNumbers}, {"source", K::kNode},
               {"spatialize", K::kBool}}},
    {"Sphere", {{"radius", K::kNumbers}}},
    {"SphereSensor", {{"autoOffset", K::kBool}, {"enabled", K::kBool}, {"offset", K::kNumbers}}},
    {"SpotLight", {{"ambientIntensity", K::kNumbers}, {"attenuation", K::kNumbers},
                   {"beamWidth", K::kNumbers}, {"color", K::kNumbers}, {"cutOffAngle", K::kNumbers},
                   {"direction", K::kNumbers}, {"intensity", K::kNumbers}, {"location", K::kNumbers},
                   {"on", K::kBool}, {"radius", K::kNumbers}}},
    {"Switch", {{"choice", K::kNodes}, {"whichChoice", K::kNumbers}}},
    {"Text", {{"string", K::kStrings}, {"fontStyle", K::kNode}, {"length", K::kNumberList},
              {"maxExtent", K::kNumbers}}},
    {"TextureCoordinate", {{"point", K::kNumberList}}},
    {"TextureTransform", {{"center", K::kNumbers}, {"rotation", K::kNumbers}, {"scale", K::kNumbers},
                          {"translation", K::kNumbers}}},
    {"TimeSensor", {{"cycleInterval", K::kNumbers}, {"enabled", K::kBool}, {"loop", K::kBool},
                    {"startTime", K::kNumbers}, {"stopTime", K::kNumbers}}},
    {"TouchSensor", {{"enabled", K::kBool}}},
    {"Transform", {{"center", K::kNumbers}, {"children", K::kNodes}, {"rotation", K::kNumbers},
                   {"scale", K::kNumbers}, {"scaleOrientation", K::kNumbers}, {"translation", K::kNumbers},
                   OVIX_BBOX}},
    {"Viewpoint", {{"fieldOfView", K::kNumbers}, {"jump", K::kBool}, {"orientation", K::kNumbers},
                   {"position", K::kNumbers}, {"description", K::kString}}},
    {"VisibilitySensor", {{"center", K::kNumbers}, {"enabled", K::kBool}, {"size", K::kNumbers}}},
    {"WorldInfo", {{"info", K::kStrings}, {"title", K::kString}}},
};

#undef OVIX_BBOX
#undef OVIX_INTERPOLATOR

// lower_bound compares a row with the name sought, so it needs kNodes in byte order, the order
// string_view's operator< uses (uppercase before lowercase); a row added out of that order can
// make lookups miss. It returns the first row not less than the name, which for an absent name is
// only where it would go, hence the equality test. Example: "Boxes" passes "Box" (a prefix, so
// smaller) and stops at "Collision", which differs, giving nullptr; "Zoo" runs past the last row
// to end, also nullptr.
const CNodeFields* FindNode(std::string_view node) {
    const auto* end = std::end(kNodes);
    const auto* it = std::lower_bound(std::begin(kNodes), end, node,
                                      [](const CNodeFields& entry, std::string_view name) { return entry.node < name; });
    return it != end && it->node == node ? it : nullptr;
}

}  // namespace

// False for Script, which Known in vrml97_left_out.cpp adds itself, and for any type without a row
// here, such as X3D-only nodes and PROTO instances.
bool IsVrml97Node(std::string_view node) { return FindNode(node) != nullptr; }

// Two steps: the row by binary search, then a linear scan of its few fields, the first exact name
// match winning. It returns nullptr both when the node is unknown and when the node lacks the
// field; Field in vrml97_left_out.cpp tests IsVrml97Node first, so there nullptr means a missing
// field.
const CVrml97Field* FindVrml97Field(std::string_view node, std::string_view field) {
    const CNodeFields* entry = FindNode(node);
    if (entry == nullptr) return nullptr;
    for (const CVrml97Field& f : entry->fields) {
        if (f.name == field) return &f;
    }
    return nullptr;
}

// The field a child node fills in its parent when no field is named, found by a linear scan of a
// short unsorted list in which the first match wins, so a type listed twice would get its first
// field. Example: "Material" gives "material", "Box" gives "geometry" and "AudioClip" gives
// "source".
std::string_view DefaultContainerField(std::string_view child) {
    struct CDefault {
        std::string_view node, field;
    };
    static const CDefault kDefaults[] = {
        {"Appearance", "appearance"}, {"AudioClip", "source"},       {"Box", "geometry"},
        {"Color", "color"},           {"Cone", "geometry"},          {"Coordinate", "coord"},
        {"Cylinder", "geometry"},     {"ElevationGrid", "geometry"}, {"Extrusion", "geometry"},
        {"FontStyle", "fontStyle"},   {"ImageTexture", "texture"},   {"IndexedFaceSet", "geometry"},
        {"IndexedLineSet", "geometry"}, {"Material", "material"},    {"MovieTexture", "texture"},
        {"Normal", "normal"},         {"PixelTexture", "texture"},   {"PointSet", "geometry"},
        {"Sphere", "geometry"},       {"Text", "geometry"},          {"TextureCoordinate", "texCoord"},
        {"TextureTransform", "textureTransform"},
    };
    for (const CDefault& d : kDefaults) {
        if (d.node == child) return d.field;
    }
    // Every type not listed falls back to "children": grouping nodes such as Transform, lights,
    // sensors and names that are no VRML97 type at all.
    return "children";
}
