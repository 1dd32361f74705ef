/*
 * Turns each Viewpoint place of a scene, and of the Inlines read below it, into a pick: listing
 * number, dotted index, path, DEF name, description, field of view or orthographic height, and a
 * world camera or the reason there is none. ViewpointPicks covers one file under an optional outer
 * map. AddPicks walks the Inlines in listing order, composing each Inline's place map with the
 * outer one or handing a reason down, and AllViewpointPicks numbers that whole walk.
 * FindViewpointPick resolves a selector against these picks, and the rest format texts from one
 * pick.
 */
#include "scene/model/viewpoint_pick.h"

#include "text/printable.h"

#include <algorithm>
#include <cmath>

#include "geometry/format_number.h"
#include "scene/model/listing.h"
#include "scene/model/place_camera.h"
#include "scene/read/inline_files.h"

namespace {

bool AllDigits(std::string_view text) {
    // An empty selector is not a number, so it is looked up as a DEF name.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ShortTriple(const CVector3& v) {
    std::string out;
    for (const double value : {v.x, v.y, v.z}) {
        std::string number = FormatNumber(value, 6);
        // Trailing zeros go only after a decimal point: "1.500000" gives "1.5", "2.000000" gives
        // "2", "100" stays; a negative zero prints as "0".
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

std::vector<CViewpointPick> ViewpointPicks(const CSceneModel& model, const CAffine* outer) {
    std::vector<CViewpointPick> picks;
    int number = 0;
    for (const CViewpointPlace& place : model.places) {
        const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
        CViewpointPick pick;
        // number, local and index all start as the 1-based place in this file; AddPicks later
        // prefixes index, and AllViewpointPicks renumbers number over the whole walk.
        pick.number = ++number;
        pick.local = number;
        pick.index = std::to_string(number);
        pick.path = EntryPathStep(model, static_cast<std::size_t>(number - 1));
        pick.file = model.path;
        pick.def = node.def;
        if (node.description.present) pick.description = DescriptionText(node.description, model.encoding, model.xmlCharset);
        double fov = 0;
        // An OrthoViewpoint's fieldOfView is not an angle. A written value is in the scene's angle
        // unit, the default already in radians, and values outside (0, 3.14159) are dropped.
        if (node.type != "OrthoViewpoint" && ReadSceneNumbers(FieldOrDefault(node, "fieldOfView"), &fov, 1)) {
            if (node.fieldOfView.present) fov *= model.units.angle;
            if (fov > 0 && fov < 3.14159) pick.fieldOfView = fov;
        }
        pick.world = PlaceCamera(model, place, &pick.why, outer);
        double edges[4];
        // The four numbers are minimum x, minimum y, maximum x and maximum y, so the height is
        // edges[3] minus edges[1], in length units only when written; an empty or inverted range
        // gives no height.
        if (node.type == "OrthoViewpoint" && ReadSceneNumbers(FieldOrDefault(node, "fieldOfView"), edges, 4) &&
            edges[3] > edges[1]) {
            pick.orthoHeight = (edges[3] - edges[1]) * (node.fieldOfView.present ? model.units.length : 1);
            // The edges are in the Viewpoint's own coordinates: a scale around it widens them.
            std::string why;
            if (auto map = pick.world ? PlaceMap(model, place, &why) : std::nullopt) {
                if (outer) map = map->Then(*outer);
                const long double (&m)[3][3] = map->m;
                // The cube root of the absolute determinant of the map's linear part is its mean
                // scale: a uniform scale of 2 gives determinant 8 and doubles the height.
                const long double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
                *pick.orthoHeight *= static_cast<double>(std::cbrt(std::fabs(det)));
            }
        }
        picks.push_back(std::move(pick));
    }
    return picks;
}

namespace {

// The listing's walk: before each entry the Inlines met before it, then those after the last.
void AddPicks(const CSceneModel& model, const std::optional<CAffine>& outer, const std::string& outerWhy,
              const std::string& number, const std::string& path, std::vector<CViewpointPick>& out, int depth) {
    std::vector<CViewpointPick> own = ViewpointPicks(model, outer ? &*outer : nullptr);
    const auto inlinesBefore = [&](std::size_t before) {
        for (std::size_t i = 0; i < model.inlines.size(); ++i) {
            const CInlineRef& ref = model.inlines[i];
            // Only Inlines whose file was read and that stand before this entry are walked, and
            // never deeper than kMaxInlineDepth.
            if (ref.placesBefore != before || !ref.model || depth >= kMaxInlineDepth) continue;
            std::optional<CAffine> inner;
            std::string why = outerWhy;
            // Once an outer Inline has no world frame, every entry below it inherits that reason
            // and no map is computed.
            if (why.empty()) {
                CViewpointPlace at;
                at.frame = ref.frame;
                if (const auto map = PlaceMap(model, at, &why)) {
                    inner = outer ? map->Then(*outer) : *map;
                } else {
                    why = "its Inline (" + model.path + ":" + std::to_string(ref.at.line) + ":" +
                          std::to_string(ref.at.column) + ") has none: " + why;
                }
            }
            // Entries of Inline i get the prefix number, i + 1 and a dot: the third Viewpoint of
            // the second Inline is "2.3". i counts every Inline of the file, read or not.
            AddPicks(*ref.model, inner, why, number + std::to_string(i + 1) + ".", path + InlinePathStep(model, i) + "/",
                     out, depth + 1);
        }
    };
    // k runs one past the last entry so that Inlines after the last Viewpoint, or in a file with
    // none, are walked too.
    for (std::size_t k = 0; k <= own.size(); ++k) {
        inlinesBefore(k);
        if (k == own.size()) break;
        CViewpointPick& pick = own[k];
        pick.index = number + pick.index;
        pick.path = path + pick.path;
        // Inside an Inline without a world frame, any camera computed from the entry's own file is
        // dropped.
        if (!outerWhy.empty()) {
            pick.world.reset();
            pick.orthoHeight.reset();
            pick.why = outerWhy;
        }
        out.push_back(std::move(pick));
    }
}

}  // namespace

std::string InlinedViewpointsHint(const CSceneModel& model) {
    const std::size_t own = ViewpointPicks(model).size();
    const std::vector<CViewpointPick> all = AllViewpointPicks(model);
    if (all.size() <= own) return {};
    for (const CViewpointPick& pick : all) {
        // The first inlined entry serves as the example, by dotted index and by path.
        if (pick.index.find('.') == std::string::npos) continue;
        const std::size_t inlined = all.size() - own;
        return "; " + (inlined == 1 ? std::string("one is inside an Inline") : std::to_string(inlined) + " are inside Inlines") +
               ", named by place in the listing or by path, as " + pick.index +
               (pick.path.empty() ? "" : " or " + Printable(pick.path));
    }
    return {};
}

std::vector<CViewpointPick> AllViewpointPicks(const CSceneModel& model) {
    std::vector<CViewpointPick> picks;
    AddPicks(model, std::nullopt, "", "", "", picks, 0);
    // index keeps its dotted form; number becomes the position in the full walk, inlined entries
    // included.
    for (std::size_t i = 0; i < picks.size(); ++i) picks[i].number = static_cast<int>(i + 1);
    return picks;
}

int FindViewpointPick(const CSceneModel& model, std::string_view selector, CViewpointPick* pick,
                      std::string* error) {
    // A path through the Inlines, or a name only an inlined file has: that file's entry, its
    // world frame through the Inlines around it.
    CInlineTarget target;
    // 1 is a failure with *error set and 0 an entry in an inlined file; any other result falls
    // through to this file's own numbers and DEF names.
    const int inlined = ResolveInlineSelector(model, selector, &target, error);
    if (inlined == 1) return 1;
    if (inlined == 0) {
        std::string why;
        const auto map = InlineMap(model, target, &why);
        const CSceneModel& file = *target.chain.back()->model;
        const std::vector<CViewpointPick> all = AllViewpointPicks(model);
        // The first entry of the full walk from that file whose path or dotted index equals the
        // selector wins.
        for (const CViewpointPick& candidate : all) {
            if (candidate.file != file.path || !(candidate.path == selector || candidate.index == selector)) continue;
            if (!candidate.world) {
                *error = "Viewpoint " + Printable(selector) + " has no world frame: " + candidate.why;
                return 1;
            }
            *pick = candidate;
            return 0;
        }
        // Named by its own DEF name where the listing names it by number, or the other way.
        CViewpointPick local;
        // Otherwise the local part is resolved within the Inline's file, and that file's picks are
        // recomputed under the Inline map so the camera stands in this scene's world.
        if (FindViewpointPick(file, target.local, &local, error) != 0) {
            *error = Printable(selector) + ": " + *error;
            return 1;
        }
        if (!map) {
            *error = "Viewpoint " + Printable(selector) + " has no world frame: " + why;
            return 1;
        }
        const std::vector<CViewpointPick> moved = ViewpointPicks(file, &*map);
        *pick = moved[static_cast<std::size_t>(local.local - 1)];
        if (!pick->world) {
            *error = "Viewpoint " + Printable(selector) + " has no world frame: " + pick->why;
            return 1;
        }
        return 0;
    }
    // Plain selectors see only this file's own places, not inlined ones.
    const std::vector<CViewpointPick> picks = ViewpointPicks(model);
    const CViewpointPick* found = nullptr;
    if (AllDigits(selector)) {
        // More than nine digits is taken as 0, keeping stoul in range, and then fails the range
        // check.
        const std::size_t number = selector.size() > 9 ? 0 : std::stoul(std::string(selector));
        if (number < 1 || number > picks.size()) {
            *error = "there is no Viewpoint " + std::string(selector) + " (the scene lists " +
                     std::to_string(picks.size()) + ")" + InlinedViewpointsHint(model);
            return 1;
        }
        found = &picks[number - 1];
    } else {
        // A DEF name USEd in several places resolves to its first place.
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
    // NaN fails distance > 0. A camera on the centre, or a distance that is not finite, aims 10
    // units ahead. At 0 0 10 looking along 0 0 -1 with the centre at the origin, the distance is
    // 10 and the target is 0 0 0.
    if (!(distance > 0) || !std::isfinite(distance)) distance = 10;
    return {ShortTriple(world.position), ShortTriple(world.position.Add(world.direction.Scale(distance))),
            ShortTriple(world.up)};
}

CPickTexts FrontCameraTexts(const CVector3& center, const CVector3& halfSize, double fieldOfView) {
    // The box's front face, and its corners' spread in x and y, inside the view cone; a flat or
    // empty box still gets a camera a little way off.
    const double across = std::max({std::fabs(halfSize.x), std::fabs(halfSize.y), std::fabs(halfSize.z), 1e-3});
    // The camera stands in front of the +z face, far enough that the widest half extent fits half
    // the field of view: half size 1 1 1 and a 90 degree field give 1 + 1/tan 45° = 2.
    const double distance = std::fabs(halfSize.z) + across / std::tan(fieldOfView / 2);
    return {ShortTriple(center.Add(CVector3(0, 0, distance))), ShortTriple(center), "0 1 0"};
}

std::string ViewpointPickLabel(const CViewpointPick& pick) {
    const bool inlined = pick.index.find('.') != std::string::npos;
    // Inlined entries are named by path, own ones by DEF name: index 4, DEF Side and description
    // Front give `4 Side "Front"`.
    const std::string& name = inlined ? pick.path : pick.def;
    std::string label = pick.index;
    if (!name.empty()) label += " " + name;
    if (!pick.description.empty()) label += " \"" + pick.description + "\"";
    if (!pick.world) label += ": not drawn";
    return label;
}
