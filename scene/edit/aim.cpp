#include "scene/edit/aim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "calc/calc_core.h"
#include "calc/precise_orientation.h"
#include "calc/x3d_only_fields.h"
#include "geometry/format_number.h"
#include "scene/edit/edit_digits.h"
#include "scene/edit/new_node_place.h"
#include "scene/model/place_camera.h"
#include "scene/model/viewpoint_world.h"
#include "text/node_name.h"
#include "text/printable.h"

namespace {

// The calculator's own texts for a camera with no Transform around it: what ovix-cli prints.
struct CCalcTexts {
    std::string position, orientation, target;
};

int ReadCamera(const CCameraTexts& camera, CVector3* position, CVector3* target, CVector3* up,
               std::string* error) {
    const std::pair<const char*, std::pair<const std::string*, CVector3*>> parts[] = {
        {"position", {&camera.position, position}}, {"target", {&camera.target, target}}, {"up", {&camera.up, up}}};
    for (const auto& [name, part] : parts) {
        if (!part.second->Parse(*part.first)) {
            *error = std::string(name) + ": expected three numbers";
            return 1;
        }
    }
    return 0;
}

// Computed through Transforms, a value that rounds to zero is rounding noise: written 0.
std::string CleanZeros(const std::string& text);

// Each number with as many decimals as its text had, at least 2.
std::string TypedTriple(const CVector3& v, const std::string& typed) {
    const std::vector<int> decimals = TextDecimals(typed);
    const double values[3] = {v.x, v.y, v.z};
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) out += ' ';
        out += SceneNumber(values[i], std::max(2, i < decimals.size() ? decimals[i] : 0));
    }
    return out;
}

// How close a point written in a Viewpoint's own coordinates must map back to the world point
// typed: this share of that point's distance from the origin.
constexpr double kLocalPointTolerance = 1e-6;

// A point in a Viewpoint's own coordinates (world = map of local x unitLength): the most decimals
// of its world text, at least 2, more where the map enlarges (under a scale s > 1 a local unit is
// s world units), and more again until what is written maps back to within kLocalPointTolerance
// of the world point. A turned frame spreads a round world number over many local digits: "-5 4
// -5" typed must not land millimetres off because the local text kept two decimals.
std::string LocalTriple(const CVector3& local, const CVector3& world, const std::string& typed, const CAffine& map,
                        double unitLength) {
    const long double scale =
        std::sqrt(map.m[0][0] * map.m[0][0] + map.m[1][0] * map.m[1][0] + map.m[2][0] * map.m[2][0]);
    const int more = scale > 1 ? static_cast<int>(std::ceil(std::log10(scale) - 1e-9L)) : 0;
    const double tolerance = kLocalPointTolerance * world.Length();
    for (int decimals = std::min(17, std::max(2, MostDecimals(typed)) + more);; ++decimals) {
        const std::string text =
            SceneNumber(local.x, decimals) + ' ' + SceneNumber(local.y, decimals) + ' ' + SceneNumber(local.z, decimals);
        CVector3 written;
        if (decimals >= 17 || !written.Parse(text) ||
            map.Point(written.Scale(unitLength)).Subtract(world).Length() <= tolerance) {
            return text;
        }
    }
}

CCalcTexts CalculatorTexts(const CCameraTexts& camera, const CAimOptions& options) {
    if (!options.precise) {
        CVector3 position, target, up;
        position.Parse(camera.position);
        target.Parse(camera.target);
        up.Parse(camera.up);
        return {TypedTriple(position, camera.position), SceneOrientation(PreciseOrientation(position, target, up)),
                TypedTriple(target, camera.target)};
    }
    CCalcCore calc;
    calc.m_nDecimals = options.decimals;
    calc.m_bPrecise = options.precise;
    calc.m_strPosition = camera.position;
    calc.m_strTarget = camera.target;
    calc.m_strUp = camera.up;
    calc.ComputeOrientation();
    return {CleanZeros(calc.m_strPosition), CleanZeros(calc.m_strOrientation), CleanZeros(calc.m_strTarget)};
}

std::string CleanZeros(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        std::string number = text.substr(i, end - i);
        if (number.find_first_not_of("-0.") == std::string::npos && number[0] == '-') number.erase(0, 1);
        if (!out.empty()) out += ' ';
        out += number;
        i = end + 1;
    }
    return out;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// With --digits, as ovix-cli prints it; otherwise with the decimals it was typed with (the
// shortest text that reads back as it), at least 2.
std::string FieldOfViewText(double fieldOfView, const CAimOptions& options) {
    if (options.precise) return FormatNumber(fieldOfView, options.decimals);
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, fieldOfView).ptr;
    return SceneNumber(fieldOfView, std::max(2, TokenDecimals(std::string_view(shortest, end - shortest))));
}

// The X3D-only options refused where the scene cannot hold them: 0, or 1 with *error set.
int CheckX3dOnly(const CSceneModel& model, const CAimOptions& options, std::string* error) {
    if (model.encoding != CSceneEncoding::kVrml97) return 0;
    if (const char* problem = VrmlLacksField(options.ortho.has_value(), options.nearDistance.has_value(),
                                             options.farDistance.has_value(), options.viewAll)) {
        *error = std::string(problem) + " (an X3D scene has)";
        return 1;
    }
    return 0;
}

// bracketed: the classic encoding's MFFloat in a field rewritten where it stands.
void AddX3dFields(const CSceneModel& model, const CAimOptions& options, bool bracketed, CViewpointChange* change) {
    if (options.ortho) {
        const std::string edges = OrthoEdges(*options.ortho / model.units.length, options.aspect, options.decimals);
        change->fields.push_back({"fieldOfView", bracketed ? "[ " + edges + " ]" : edges, false});
    }
    const double length = model.units.length;
    if (options.nearDistance) {
        change->fields.push_back({"nearDistance", FormatNumber(*options.nearDistance / length, options.decimals), false});
    }
    if (options.farDistance) {
        change->fields.push_back({"farDistance", FormatNumber(*options.farDistance / length, options.decimals), false});
    }
    if (options.viewAll) {
        change->fields.push_back({"viewAll", model.encoding == CSceneEncoding::kX3dXml ? "true" : "TRUE", false});
    }
}

void AddOptionalFields(const CAimOptions& options, const std::string& target, double angleUnit,
                       CViewpointChange* change) {
    if (options.centerOfRotation) change->fields.push_back({"centerOfRotation", target, false});
    if (options.fieldOfView) {
        change->fields.push_back({"fieldOfView", FieldOfViewText(*options.fieldOfView / angleUnit, options), false});
    }
    if (options.description) change->fields.push_back({"description", *options.description, true});
}

// The fields for a world camera (base units) where inverse maps the world to the Viewpoint's
// coordinates (base units too), written in the file's own units. Nothing when the camera has
// no orientation.
// The fields in the Viewpoint's own frame and in the file's units: with --digits as ovix-cli
// prints them, otherwise with the decimals typed (more where the frame scales them down).
std::optional<CCalcTexts> LocalTexts(const CAffine& inverse, const CAffine& uniform, const CSceneUnits& units,
                                     const CVector3& position, const CVector3& target, const CVector3& up,
                                     const CCameraTexts& camera, const CAimOptions& options) {
    const CVector3 localPosition = inverse.Point(position).Scale(1 / units.length);
    const CVector3 localTarget = inverse.Point(target).Scale(1 / units.length);
    const CVector3 localUp = inverse.Direction(up);
    auto orientation = LookAtOrientation(localPosition, localTarget, localUp);
    if (!orientation) return std::nullopt;
    orientation->angle /= units.angle;
    if (options.precise) {
        return CCalcTexts{CleanZeros(localPosition.Format(options.decimals)),
                          CleanZeros(orientation->Format(options.decimals)),
                          CleanZeros(localTarget.Format(options.decimals))};
    }
    return CCalcTexts{LocalTriple(localPosition, position, camera.position, uniform, units.length),
                      SceneOrientation(*orientation), LocalTriple(localTarget, target, camera.target, uniform, units.length)};
}

constexpr const char* kNoOrientation =
    "the camera has no orientation: the target is at the position, or up is along the view";

}  // namespace

int PlanAim(const CSceneModel& model, std::string_view selector, const CCameraTexts& camera,
            const CAimOptions& options, CViewpointChange* change, std::string* error) {
    CVector3 position, target, up;
    if (ReadCamera(camera, &position, &target, &up, error) != 0) return 1;
    change->warnings.clear();

    // Which node: a number is the listing's, never a name.
    int nodeIndex = -1;
    std::string label;
    if (AllDigits(selector)) {
        const std::size_t number = selector.size() > 9 ? 0 : std::stoul(std::string(selector));
        if (number < 1 || number > model.places.size()) {
            *error = "there is no Viewpoint " + std::string(selector) + " (the scene lists " +
                     std::to_string(model.places.size()) + ")";
            return 1;
        }
        nodeIndex = model.places[number - 1].node;
        label = "Viewpoint " + Printable(selector);
    } else {
        int found = 0;
        for (std::size_t i = 0; i < model.nodes.size(); ++i) {
            if (model.nodes[i].def == selector) {
                if (found++ == 0) nodeIndex = static_cast<int>(i);
            }
        }
        if (found == 0) {
            *error = "no Viewpoint is named " + Printable(selector);
            return 1;
        }
        if (found > 1) {
            *error = std::to_string(found) + " Viewpoints are named " + Printable(selector) +
                     ": choose one by its number in the listing";
            return 1;
        }
        label = "Viewpoint " + Printable(selector);
    }
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
    const std::string where = label + " (line " + std::to_string(node.at.line) + ")";
    if (node.inProto) {
        *error = where + " is inside a PROTO body: it has no place in the world of its own to aim";
        return 1;
    }
    // The fields it rewrites must hold their numbers: where a broken file gives one a node, there
    // is no value the new numbers could take the place of.
    for (const auto& [name, count] : {std::pair<const char*, int>{"position", 3}, {"orientation", 4}}) {
        double numbers[4];
        if (node.Field(name).present && !ReadSceneNumbers(FieldOrDefault(node, name), numbers, count)) {
            *error = where + " cannot be aimed: its " + name + " does not hold numbers";
            return 1;
        }
    }
    if (options.centerOfRotation && model.encoding == CSceneEncoding::kVrml97) {
        *error = "--center-of-rotation: a VRML97 Viewpoint has no centerOfRotation";
        return 1;
    }
    if (options.fieldOfView && node.type == "OrthoViewpoint") {
        *error = "--fov: an OrthoViewpoint's fieldOfView is its four edges, not an angle";
        return 1;
    }
    if (CheckX3dOnly(model, options, error) != 0) return 1;
    if (options.ortho && node.type != "OrthoViewpoint") {
        *error = where + " is a " + node.type + ", not an OrthoViewpoint: --ortho cannot set its edges";
        return 1;
    }

    // The fields for each place it is seen from; they must come out the same.
    std::optional<CCalcTexts> chosen;
    std::uint64_t chosenLine = 0;
    for (const CViewpointPlace& place : model.places) {
        if (place.node != nodeIndex) continue;
        const std::uint64_t line = place.viaUse ? place.useAt.line : node.at.line;
        if (place.inProto) continue;  // a USE inside a PROTO body: not a place in the world
        std::string why;
        const auto map = PlaceMap(model, place, &why);
        if (!map) {
            *error = where + " cannot be aimed: " + why;
            return 1;
        }
        CCalcTexts texts;
        if (place.frame < 0 && model.units.Default()) {
            texts = CalculatorTexts(camera, options);
        } else {
            const long double off = SimilarityError(*map);
            if (!(off <= kUniformScaleTolerance)) {
                *error = where + " is under a non-uniform or mirroring scale: no orientation can aim it there";
                return 1;
            }
            const CAffine uniform = off <= kSimilarityRounding ? *map : NearestSimilarity(*map);
            if (off > kSimilarityRounding) {
                char how[32];
                std::snprintf(how, sizeof how, "%.1Le", off);
                change->warnings.push_back(where + " is under a scale uniform only to within " + how +
                                           ": aimed as if it were exactly uniform");
            }
            const auto inverse = Inverse(uniform);
            if (!inverse) {
                *error = where + " is under a non-uniform or mirroring scale: no orientation can aim it there";
                return 1;
            }
            const auto local = LocalTexts(*inverse, uniform, model.units, position, target, up, camera, options);
            if (!local) {
                *error = kNoOrientation;
                return 1;
            }
            texts = *local;
        }
        if (!chosen) {
            chosen = texts;
            chosenLine = line;
        } else if (chosen->position != texts.position || chosen->orientation != texts.orientation ||
                   (options.centerOfRotation && chosen->target != texts.target)) {
            *error = where + " is USEd in places that disagree (lines " + std::to_string(chosenLine) + " and " +
                     std::to_string(line) + "): one set of fields cannot aim it in both";
            return 1;
        }
    }
    if (!chosen) {
        *error = where + " is only used inside PROTO bodies: it has no place in the world of its own to aim";
        return 1;
    }

    change->node = nodeIndex;
    change->def.clear();
    change->fields = {{"position", chosen->position, false}, {"orientation", chosen->orientation, false}};
    AddOptionalFields(options, chosen->target, model.units.angle, change);
    AddX3dFields(model, options, model.encoding != CSceneEncoding::kX3dXml, change);
    // A value too long to hold has no known end to replace it up to.
    for (const CFieldChange& field : change->fields) {
        const CWrittenField* written = &node.Field(field.name);
        if (written->present && !written->held) {
            *error = where + ": its " + field.name + " is too long to rewrite";
            return 1;
        }
    }
    return 0;
}

int PlanAdd(const CSceneModel& model, const CCameraTexts& camera, const CAimOptions& options,
            CViewpointChange* change, std::string* error) {
    CVector3 position, target, up;
    if (ReadCamera(camera, &position, &target, &up, error) != 0) return 1;
    if (!options.def.empty()) {
        if (const std::string problem = NameProblem(options.def); !problem.empty()) {
            *error = "--def: " + problem;
            return 1;
        }
        if (model.watchedDefSeen && model.watchedDef == options.def) {
            *error = "--def: the scene already has a node named " + Printable(options.def);
            return 1;
        }
    }
    if (CheckX3dOnly(model, options, error) != 0) return 1;
    if (!HasPlaceForNewNodes(model, error)) return 1;
    CCalcTexts texts;
    if (model.units.Default()) {
        texts = CalculatorTexts(camera, options);
    } else if (const auto local = LocalTexts(CAffine(), CAffine(), model.units, position, target, up, camera, options)) {
        texts = *local;
    } else {
        *error = kNoOrientation;
        return 1;
    }
    change->node = -1;
    change->def = options.def;
    change->fields = {{"position", texts.position, false}, {"orientation", texts.orientation, false}};
    CAimOptions rest = options;
    rest.centerOfRotation = false;
    AddOptionalFields(rest, texts.target, model.units.angle, change);
    AddX3dFields(model, options, false, change);
    change->ortho = options.ortho.has_value();
    return 0;
}

CViewpointFields NewViewpointFields(const CViewpointChange& change) {
    CViewpointFields fields;
    for (const CFieldChange& field : change.fields) {
        if (field.name == "position") fields.position = field.text;
        if (field.name == "orientation") fields.orientation = field.text;
        if (field.name == "centerOfRotation") fields.centerOfRotation = field.text;
        if (field.name == "fieldOfView") fields.fieldOfView = field.text;
        if (field.name == "description") fields.description = field.text;
        if (field.name == "nearDistance") fields.nearDistance = field.text;
        if (field.name == "farDistance") fields.farDistance = field.text;
        if (field.name == "viewAll") fields.viewAll = true;
    }
    fields.ortho = change.ortho;
    return fields;
}
