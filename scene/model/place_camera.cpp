/*
 * Turns one listing entry into a world camera. PlaceMap gives the map of the frames around the
 * place, and outer, when given, is applied after it. The Viewpoint's position and orientation, as
 * written or from their defaults, are then scaled to base units and passed through that map. Each
 * failure returns nothing and leaves its reason in *why.
 */
#include "scene/model/place_camera.h"

#include "scene/model/listing.h"

std::string FieldOrDefault(const CViewpointNode& node, std::string_view name) {
    const CWrittenField& field = node.Field(name);
    // A field that is written but whose value is not held falls back to the default, just as an
    // absent one does.
    if (field.present && field.held) return field.value;
    return std::string(DefaultFieldText(node.type, name));
}

std::optional<CWorldCamera> PlaceCamera(const CSceneModel& model, const CViewpointPlace& place, std::string* why,
                                        const CAffine* outer) {
    if (place.inProto) {
        *why = "it is inside a PROTO body: it has no place in the world of its own";
        return std::nullopt;
    }
    auto map = PlaceMap(model, place, why);
    if (!map) return std::nullopt;
    if (outer) map = map->Then(*outer);
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
    double p[3], o[4];
    if (!ReadSceneNumbers(FieldOrDefault(node, "position"), p, 3) ||
        !ReadSceneNumbers(FieldOrDefault(node, "orientation"), o, 4)) {
        *why = "its position or orientation does not hold numbers";
        return std::nullopt;
    }
    // An absent field's default is in base units already.
    const double length = node.position.present ? model.units.length : 1;
    const double angle = node.orientation.present ? model.units.angle : 1;
    return WorldCamera(*map, CVector3(p[0], p[1], p[2]).Scale(length), {o[0], o[1], o[2], o[3] * angle});
}
