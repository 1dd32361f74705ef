/*
 * Turns a scene model into a listing of its Viewpoints, one text entry of two or three lines or
 * one JSON line each, following the Inlines the model holds. AppendListing starts at the scene's
 * own level, and AppendEntries walks its places in order, calling AppendInlines before each place
 * and once after the last, so an Inline's entries appear where it stands among the Viewpoints.
 * Each Inline level carries its number prefix, its path and the composed map into the scene's
 * world, or the reason there is none, which then passes to every deeper level. Field texts are
 * shown as written or as defaults in the file's units, and text output goes through AppendShown.
 */
#include "scene/model/listing.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <nlohmann/json.hpp>

#include "geometry/format_number.h"
#include "scene/read/inline_files.h"
#include "scene/model/place_camera.h"
#include "scene/read/x3d_xml.h"

namespace {

using CJson = nlohmann::ordered_json;

// For a terminal: control bytes and bytes that are not UTF-8 escaped as \xNN, the rest as is.
void AppendShown(std::string& out, std::string_view text) {
    const auto hex = [&](unsigned char c) {
        const char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte sets the sequence length: 0xC2 to 0xDF gives 2, 0xF0 to 0xF4 gives 4,
        // other bytes from 0xE0 up give 3, and 0x80 to 0xC1 give 0 and are escaped alone.
        const std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        // A lead with too few bytes left, or followed by a byte that is not 10xxxxxx, escapes only
        // the lead; the bytes after it are then looked at again on their own.
        if (!valid) {
            hex(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
}


// A computed triple; a value that rounds to zero is written 0, whatever its sign.
std::string Triple(const CVector3& v, int decimals) {
    std::string out;
    for (const double value : {v.x, v.y, v.z}) {
        std::string number = FormatNumber(value, decimals);
        // A text made only of '-', '0' and '.', e.g. "-0.00", loses its sign and becomes "0.00".
        if (number.find_first_not_of("-0.") == std::string::npos) number.erase(0, number[0] == '-' ? 1 : 0);
        if (!out.empty()) out += ' ';
        out += number;
    }
    return out;
}

double Rounded(double value, const std::optional<int>& decimals) {
    if (!decimals) return value;
    // The value goes through FormatNumber's text and back, so JSON numbers carry the same rounding
    // as the text listing's triples; without decimals it is left as computed.
    const std::string text = FormatNumber(value, *decimals);
    return std::strtod(text.c_str(), nullptr);
}

CJson JsonTriple(const CVector3& v, const std::optional<int>& decimals) {
    return CJson::array({Rounded(v.x, decimals), Rounded(v.y, decimals), Rounded(v.z, decimals)});
}

// In base units: each number times its unit (the last one's for the rest).
CJson JsonNumbers(std::string_view text, int count, std::initializer_list<double> units = {1}) {
    double v[4] = {0, 0, 0, 0};
    // Text that does not read as count numbers gives null, not a partial array.
    if (!ReadSceneNumbers(text, v, count)) return nullptr;
    CJson out = CJson::array();
    for (int i = 0; i < count; ++i) {
        // Units beyond those given repeat the last: {1, 1, 1, angle} scales only an orientation's
        // fourth number, while {length} scales all three numbers of a position.
        const double unit = static_cast<std::size_t>(i) < units.size() ? units.begin()[i] : *(units.end() - 1);
        out.push_back(unit == 1 ? v[i] : v[i] * unit);
    }
    return out;
}

// What the scene's UNIT statements make of the written fields, for people reading them.
std::string UnitsNote(const CSceneUnits& units) {
    std::string note;
    // A unit of 1 is the base unit and is not mentioned; with both set, the note reads " (angles
    // in A, lengths in L)" for names A and L.
    if (!units.angleName.empty() && units.angle != 1) note = "angles in " + units.angleName;
    if (!units.lengthName.empty() && units.length != 1) {
        note += (note.empty() ? "" : ", ") + std::string("lengths in ") + units.lengthName;
    }
    return note.empty() ? note : " (" + note + ")";
}

std::string WrittenOrDefault(const CWrittenField& field, std::string_view node, std::string_view name) {
    // An absent field shows its default, a present one too long to hold shows a placeholder, and a
    // held one shows its text on one line.
    if (!field.present) return std::string(DefaultFieldText(node, name));
    if (!field.held) return "(too long to show)";
    return OneLine(field.value);
}

std::string Where(const CSourcePos& pos) { return std::to_string(pos.line) + ":" + std::to_string(pos.column); }

}  // namespace

std::string OneLine(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        // Runs of spaces, tabs and line breaks become one space, and leading and trailing ones are
        // dropped: " 1\n  2 " gives "1 2".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string_view DefaultFieldText(std::string_view node, std::string_view field) {
    if (field == "position") return "0 0 10";
    if (field == "orientation") return "0 0 1 0";
    if (field == "fieldOfView") return node == "OrthoViewpoint" ? "-1 -1 1 1" : "0.785398";
    if (field == "centerOfRotation") return "0 0 0";
    // Fields without a listed default give an empty text.
    return "";
}

std::string DescriptionText(const CWrittenField& field, CSceneEncoding encoding, CXmlCharset charset) {
    if (!field.present || !field.held) return {};
    // XML attribute values are decoded in the file's charset, with the raw text kept when decoding
    // gives nothing; classic strings lose their outer quotes, and each backslash keeps only the
    // character after it.
    if (encoding == CSceneEncoding::kX3dXml) return XmlDecodeAttribute(field.value, charset).value_or(field.value);
    std::string_view text = field.value;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A trailing lone backslash has no character after it and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string ListingHeading(const CSceneModel& model, std::size_t index) {
    const CViewpointPlace& place = model.places[index];
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
    // The first line of a text entry for the scene's own place index, numbered from 1 and without
    // an Inline's file name.
    std::string out = std::to_string(index + 1) + " " + node.type;
    if (!node.def.empty()) {
        out += " DEF ";
        AppendShown(out, node.def);
    }
    out += ", line " + std::to_string(node.at.line);
    if (place.viaUse) out += " (USE at " + Where(place.useAt) + ")";
    if (node.description.present) {
        out += ": \"";
        std::string quoted;
        // The description is escaped again for showing between double quotes, so a quote inside
        // reads \" and a backslash \\.
        for (const char c : DescriptionText(node.description, model.encoding)) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        AppendShown(out, node.description.held ? quoted : "(too long to show)");
        out += '"';
    }
    return out;
}

namespace {

// Where a file's entries stand in the listing: the scene's own, or one an Inline brings in.
struct CLevel {
    std::string number;  // "2." for the Viewpoints of the second Inline, "" for the scene's own
    std::string path;    // "House/"
    bool inlined = false;
    std::optional<CAffine> outer;  // its world in the scene's
    std::string outerWhy;          // why it has no world frame, when it has none
};

// A DEF name, or the number where the name is not unique among those given (or absent).
template <typename T, typename Name>
std::string PathStep(const std::vector<T>& all, std::size_t index, Name name) {
    // A name is kept only when exactly one element has it: two Inlines both DEF A give the steps
    // "1" and "2".
    const std::string& own = name(all[index]);
    if (!own.empty() && std::count_if(all.begin(), all.end(), [&](const T& t) { return name(t) == own; }) == 1) {
        return own;
    }
    return std::to_string(index + 1);
}

void AppendEntries(const CSceneModel& model, const CListingOptions& options, const CLevel& level, std::string& out,
                   int depth);

void AppendInlines(const CSceneModel& model, const CListingOptions& options, const CLevel& level, std::size_t before,
                   std::string& out, int depth) {
    for (std::size_t i = 0; i < model.inlines.size(); ++i) {
        const CInlineRef& ref = model.inlines[i];
        // Only Inlines standing before place number before are listed here, and none that has no
        // model or lies at kMaxInlineDepth or deeper.
        if (ref.placesBefore != before || !ref.model || depth >= kMaxInlineDepth) continue;
        CLevel inner;
        inner.inlined = true;
        // Numbers nest: the third Inline inside level "2." gets "2.3.".
        inner.number = level.number + std::to_string(i + 1) + ".";
        inner.path = level.path + InlinePathStep(model, i) + "/";
        // A level without a world frame passes its reason on, and no map is computed below it.
        inner.outerWhy = level.outerWhy;
        if (inner.outerWhy.empty()) {
            CViewpointPlace at;
            at.frame = ref.frame;
            std::string why;
            if (const auto map = PlaceMap(model, at, &why)) {
                // The Inline's own map comes first and then the enclosing level's, taking the
                // inlined file's frame into the scene's world.
                inner.outer = level.outer ? map->Then(*level.outer) : *map;
            } else {
                inner.outerWhy = "its Inline (" + model.path + ":" + Where(ref.at) + ") has none: " + why;
            }
        }
        AppendEntries(*ref.model, options, inner, out, depth + 1);
    }
}

void AppendEntries(const CSceneModel& model, const CListingOptions& options, const CLevel& level, std::string& out,
                   int depth) {
    // index counts the places already seen; AppendInlines runs before the increment, so Inlines
    // with placesBefore 0 come before the first entry.
    int index = 0;
    for (const CViewpointPlace& place : model.places) {
        AppendInlines(model, options, level, static_cast<std::size_t>(index), out, depth);
        ++index;
        const CViewpointNode& node = model.nodes[static_cast<std::size_t>(place.node)];
        // Entry numbers are 1-based after the level's prefix, e.g. "2.3" for the third place of
        // the second Inline.
        const std::string number = level.number + std::to_string(index);
        const std::string path = level.path + EntryPathStep(model, static_cast<std::size_t>(index - 1));
        const std::string orientation = WrittenOrDefault(node.orientation, node.type, "orientation");
        std::string fieldOfView = WrittenOrDefault(node.fieldOfView, node.type, "fieldOfView");
        std::string position = WrittenOrDefault(node.position, node.type, "position");
        // Defaults are in base units: shown in the file's, beside what is written.
        const auto inFileUnits = [](double value) {
            // Trailing zeros, then a bare point, are dropped: a length unit of 2 makes the default
            // position 10 / 2, shown as "0 0 5".
            std::string text = FormatNumber(value, 6);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.pop_back();
            return text;
        };
        // Only a Viewpoint's default field of view is an angle; an OrthoViewpoint's default edges
        // stay as DefaultFieldText gives them.
        if (!node.fieldOfView.present && node.type == "Viewpoint" && model.units.angle != 1) {
            fieldOfView = inFileUnits(std::numbers::pi / 4 / model.units.angle);
        }
        if (!node.position.present && model.units.length != 1) position = "0 0 " + inFileUnits(10 / model.units.length);
        const std::string description = DescriptionText(node.description, model.encoding, model.xmlCharset);

        // Where it looks, when it has a place of its own.
        std::string why = level.outerWhy;
        std::optional<CWorldCamera> world;
        // PlaceCamera runs only while no enclosing level has given a reason; its own reason for
        // failing goes into why for the no-world-frame line.
        if (why.empty()) world = PlaceCamera(model, place, &why, level.outer ? &*level.outer : nullptr);

        if (options.json) {
            CJson entry;
            // Inlined entries get their dotted number as a string, and the scene's own get an
            // integer.
            entry["index"] = level.inlined ? CJson(number) : CJson(index);
            entry["def"] = node.def.empty() ? CJson(nullptr) : CJson(node.def);
            entry["line"] = node.at.line;
            entry["node"] = node.type;
            entry["description"] = node.description.present ? CJson(description) : CJson(nullptr);
            // The texts are in the file's units (an OrthoViewpoint's default edges in base ones).
            const double length = model.units.length, angle = model.units.angle;
            // Angles for a Viewpoint, lengths for a written OrthoViewpoint, and 1 for its default
            // edges, which are already in base units.
            const double fovUnit = node.type != "OrthoViewpoint" ? angle : node.fieldOfView.present ? length : 1;
            entry["position"] = JsonNumbers(position, 3, {length});
            entry["orientation"] = JsonNumbers(orientation, 4, {1, 1, 1, angle});
            if (node.type == "OrthoViewpoint") {
                entry["fieldOfView"] = JsonNumbers(fieldOfView, 4, {fovUnit});  // its four edges
            } else {
                const CJson one = JsonNumbers(fieldOfView, 1, {fovUnit});
                entry["fieldOfView"] = one.is_array() ? one[0] : CJson(nullptr);
            }
            if (world) {
                entry["world"] = {{"position", JsonTriple(world->position, options.decimals)},
                                  {"direction", JsonTriple(world->direction, options.decimals)},
                                  {"up", JsonTriple(world->up, options.decimals)}};
            } else {
                entry["world"] = nullptr;
            }
            entry["inProto"] = place.inProto;
            entry["projection"] = node.type == "OrthoViewpoint" ? "parallel" : "perspective";
            for (const char* name : {"nearDistance", "farDistance"}) {
                const CJson distance = JsonNumbers(WrittenOrDefault(node.Field(name), node.type, name), 1, {length});
                // Near and far distances appear only when written and readable as a number.
                if (node.Field(name).present && distance.is_array()) entry[name] = distance[0];
            }
            // Either spelling, TRUE or true, counts as true once whitespace is collapsed.
            if (node.viewAll.present) entry["viewAll"] = OneLine(node.viewAll.value) == "TRUE" || OneLine(node.viewAll.value) == "true";
            entry["file"] = model.path;
            entry["path"] = path;
            // With error_handler_t::replace, bytes that are not UTF-8 in names or paths are
            // replaced instead of making dump throw.
            out += entry.dump(-1, ' ', false, CJson::error_handler_t::replace);
            out += '\n';
            continue;
        }

        // Text triples default to 2 decimals, while JSON keeps full values unless decimals are
        // given.
        const int decimals = options.decimals.value_or(2);
        out += number + " " + node.type;
        if (!node.def.empty()) {
            out += " DEF ";
            AppendShown(out, node.def);
        }
        out += ", line " + std::to_string(node.at.line);
        if (level.inlined) {
            out += " of ";
            AppendShown(out, model.path);
        }
        if (place.viaUse) out += " (USE at " + Where(place.useAt) + ")";
        if (node.description.present) {
            out += ": \"";
            std::string quoted;
            for (const char c : description) {
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += c;
            }
            AppendShown(out, node.description.held ? quoted : "(too long to show)");
            out += '"';
        }
        out += "\n  position ";
        AppendShown(out, position);
        out += ", orientation ";
        AppendShown(out, orientation);
        out += ", fieldOfView ";
        AppendShown(out, fieldOfView);
        // Text mode lists these fields only when they are written.
        for (const char* name : {"nearDistance", "farDistance", "viewAll"}) {
            const CWrittenField& field = node.Field(name);
            if (!field.present) continue;
            out += std::string(", ") + name + " ";
            AppendShown(out, WrittenOrDefault(field, node.type, name));
        }
        if (node.type == "OrthoViewpoint") out += ", parallel projection";
        out += UnitsNote(model.units) + "\n";
        if (world) {
            out += "  in the world: position " + Triple(world->position, decimals) + ", direction " +
                   Triple(world->direction, decimals) + ", up " + Triple(world->up, decimals) + "\n";
        } else {
            out += "  no world frame: " + why + "\n";
        }
    }
    // Inlines standing after the last place are listed here.
    AppendInlines(model, options, level, model.places.size(), out, depth);
}

}  // namespace

std::string InlinePathStep(const CSceneModel& model, std::size_t inlineIndex) {
    return PathStep(model.inlines, inlineIndex, [](const CInlineRef& r) -> const std::string& { return r.def; });
}

std::string EntryPathStep(const CSceneModel& model, std::size_t index) {
    // Uniqueness is checked among nodes, not places, so every place of one node reached through
    // USE gets its DEF name.
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(model.places[index].node)];
    if (node.def.empty() ||
        std::count_if(model.nodes.begin(), model.nodes.end(), [&](const CViewpointNode& n) { return n.def == node.def; }) != 1) {
        return std::to_string(index + 1);
    }
    return node.def;
}

void AppendListing(const CSceneModel& model, const CListingOptions& options, std::string& out) {
    // The scene's own level has an empty number and path and no outer map, so cameras are placed
    // in the scene's own frame.
    AppendEntries(model, options, CLevel(), out, 0);
}
