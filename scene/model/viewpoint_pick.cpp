#include "scene/model/viewpoint_pick.h"

#include "text/printable.h"

#include <algorithm>
#include <cmath>

#include "geometry/format_number.h"
#include "scene/model/listing.h"
#include "scene/model/place_camera.h"

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Six decimals, trailing zeros dropped, no "-0": the texts a person would type.
std::string ShortTriple(const CVector3& v) {
    std::string out;
    for (const double value : {v.x, v.y, v.z}) {
        std::string number = FormatNumber(value, 6);
        if (number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.') number.pop_back();
        }
        if (number == "-0") number = "0";
        if (!out.empty()) out += ' ';
        out += number;
    }
    return out;
}

}  // namespace

std::vector<CViewpointPick> ViewpointPicks(const CSceneModel& model) {
    std::vector<CViewpointPick> picks;
    int number = 0;
    for (const CViewpointPlace& place : model.places) {
        const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
        CViewpointPick pick;
        pick.number = ++number;
        pick.def = node.def;
        if (node.description.present) pick.description = DescriptionText(node.description, model.encoding, model.xmlCharset);
        double fov = 0;
        if (node.type != "OrthoViewpoint" && ReadSceneNumbers(FieldOrDefault(node, "fieldOfView"), &fov, 1)) {
            if (node.fieldOfView.present) fov *= model.units.angle;
            if (fov > 0 && fov < 3.14159) pick.fieldOfView = fov;
        }
        double edges[4];
        if (node.type == "OrthoViewpoint" && ReadSceneNumbers(FieldOrDefault(node, "fieldOfView"), edges, 4) &&
            edges[3] > edges[1]) {
            pick.orthoHeight = (edges[3] - edges[1]) * (node.fieldOfView.present ? model.units.length : 1);
        }
        pick.world = PlaceCamera(model, place, &pick.why);
        picks.push_back(std::move(pick));
    }
    return picks;
}

int FindViewpointPick(const CSceneModel& model, std::string_view selector, CViewpointPick* pick,
                      std::string* error) {
    const std::vector<CViewpointPick> picks = ViewpointPicks(model);
    const CViewpointPick* found = nullptr;
    if (AllDigits(selector)) {
        const std::size_t number = selector.size() > 9 ? 0 : std::stoul(std::string(selector));
        if (number < 1 || number > picks.size()) {
            *error = "there is no Viewpoint " + std::string(selector) + " (the scene lists " +
                     std::to_string(picks.size()) + ")";
            return 1;
        }
        found = &picks[number - 1];
    } else {
        for (const CViewpointPick& candidate : picks) {
            if (candidate.def == selector) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            *error = "no Viewpoint is named " + Printable(selector);
            return 1;
        }
    }
    if (!found->world) {
        *error = "Viewpoint " + Printable(selector) + " has no world frame: " + found->why;
        return 1;
    }
    *pick = *found;
    return 0;
}

CPickTexts PickCameraTexts(const CViewpointPick& pick, const CVector3& center) {
    const CWorldCamera& world = *pick.world;
    double distance = center.Subtract(world.position).Length();
    if (!(distance > 0) || !std::isfinite(distance)) distance = 10;
    return {ShortTriple(world.position), ShortTriple(world.position.Add(world.direction.Scale(distance))),
            ShortTriple(world.up)};
}

CPickTexts FrontCameraTexts(const CVector3& center, const CVector3& halfSize, double fieldOfView) {
    // The box's front face, and its corners' spread in x and y, inside the view cone; a flat or
    // empty box still gets a camera a little way off.
    const double across = std::max({std::fabs(halfSize.x), std::fabs(halfSize.y), std::fabs(halfSize.z), 1e-3});
    const double distance = std::fabs(halfSize.z) + across / std::tan(fieldOfView / 2);
    return {ShortTriple(center.Add(CVector3(0, 0, distance))), ShortTriple(center), "0 1 0"};
}
