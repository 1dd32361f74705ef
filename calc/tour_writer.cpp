/*
 * Writes a camera tour as VRML97 or X3D XML text. Each writer derives four names from the
 * Viewpoint's DEF name, writes the Viewpoint through the viewpoint writer under that name, then
 * the TimeSensor, the position and orientation interpolators and the ROUTEs, each ended by eol.
 * Keys and values are written as given, so the caller keeps one position and one orientation for
 * each key.
 */
#include "calc/tour_writer.h"

namespace {

// Values separated by sep; the writers give each list one line, however long, so that an editor
// shows each node as one line too.
void AppendList(std::string& out, const std::vector<std::string>& values, std::string_view sep) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes only between values, so a single value has none and an empty list
        // writes nothing.
        if (i > 0) out += sep;
        out += values[i];
    }
}

struct CTourNames {
    std::string viewpoint, clock, position, orientation;
};

CTourNames NamesOf(const CTourFields& tour) {
    // Without a DEF name the tour is called "Tour"; a name "Cam" gives Cam, CamClock, CamPosition
    // and CamOrientation.
    const std::string name(tour.viewpoint.defName.value_or("Tour"));
    return {name, name + "Clock", name + "Position", name + "Orientation"};
}

}  // namespace

void AppendVrmlTour(std::string& out, const CTourFields& tour, std::string_view eol) {
    const CTourNames names = NamesOf(tour);
    // A copy, so the caller's fields keep their own defName.
    CViewpointFields viewpoint = tour.viewpoint;
    viewpoint.defName = names.viewpoint;
    AppendVrmlViewpoint(out, viewpoint);
    out += eol;
    out += "DEF " + names.clock + " TimeSensor { cycleInterval ";
    out += tour.cycleInterval;
    out += tour.loop ? " loop TRUE }" : " loop FALSE }";
    out += eol;
    const std::pair<const std::string*, const std::vector<std::string>*> interpolators[] = {
        {&names.position, &tour.positions}, {&names.orientation, &tour.orientations}};
    for (const auto& [name, values] : interpolators) {
        // Both entries hold std::string pointers, so the entry is told apart by comparing
        // addresses, not texts.
        out += "DEF " + *name + (name == &names.position ? " PositionInterpolator" : " OrientationInterpolator");
        out += " { key [ ";
        AppendList(out, tour.keys, " ");
        out += " ] keyValue [ ";
        AppendList(out, *values, ", ");
        out += " ] }";
        out += eol;
    }
    // The clock's fraction drives both interpolators, and their values move the Viewpoint; the
    // names are written unescaped in VRML.
    const std::string routes[] = {
        names.clock + ".fraction_changed TO " + names.position + ".set_fraction",
        names.clock + ".fraction_changed TO " + names.orientation + ".set_fraction",
        names.position + ".value_changed TO " + names.viewpoint + ".set_position",
        names.orientation + ".value_changed TO " + names.viewpoint + ".set_orientation"};
    for (const std::string& route : routes) {
        out += "ROUTE " + route;
        out += eol;
    }
    // This ROUTE names the clock after the Viewpoint, so a bound Viewpoint restarts the tour from
    // its bind time.
    if (tour.bind) {
        out += "ROUTE " + names.viewpoint + ".bindTime TO " + names.clock + ".set_startTime";
        out += eol;
    }
}

void AppendX3dTour(std::string& out, const CTourFields& tour, std::string_view eol) {
    const CTourNames names = NamesOf(tour);
    CViewpointFields viewpoint = tour.viewpoint;
    viewpoint.defName = names.viewpoint;
    AppendX3dViewpoint(out, viewpoint);
    out += eol;
    // Each name is escaped once for an XML attribute and reused in its DEF and in every ROUTE that
    // names it.
    const auto attributeName = [](const std::string& name) {
        std::string text;
        AppendXmlAttributeText(text, name);
        return text;
    };
    const std::string clockName = attributeName(names.clock);
    const std::string positionName = attributeName(names.position);
    const std::string orientationName = attributeName(names.orientation);
    const std::string viewpointName = attributeName(names.viewpoint);
    out += "<TimeSensor DEF='" + clockName + "' cycleInterval='";
    out += tour.cycleInterval;
    // cycleInterval goes in unescaped, which is fine for a number text.
    out += tour.loop ? "' loop='true'/>" : "' loop='false'/>";
    out += eol;
    const std::pair<const std::string*, const std::vector<std::string>*> interpolators[] = {
        {&positionName, &tour.positions}, {&orientationName, &tour.orientations}};
    for (const auto& [name, values] : interpolators) {
        // Compared by address with the escaped copy, which is what the interpolator array points
        // at.
        out += name == &positionName ? "<PositionInterpolator" : "<OrientationInterpolator";
        out += " DEF='" + *name + "' key='";
        AppendList(out, tour.keys, " ");
        out += "' keyValue='";
        AppendList(out, *values, ", ");
        out += "'/>";
        out += eol;
    }
    // Each row gives fromNode, fromField, toNode and toField, in the same order as the VRML
    // ROUTEs.
    const std::string routes[][4] = {
        {clockName, "fraction_changed", positionName, "set_fraction"},
        {clockName, "fraction_changed", orientationName, "set_fraction"},
        {positionName, "value_changed", viewpointName, "set_position"},
        {orientationName, "value_changed", viewpointName, "set_orientation"}};
    for (const auto& route : routes) {
        out += "<ROUTE fromNode='" + route[0] + "' fromField='" + route[1] + "' toNode='" + route[2] +
               "' toField='" + route[3] + "'/>";
        out += eol;
    }
    // The same bind ROUTE as in VRML, with the escaped names.
    if (tour.bind) {
        out += "<ROUTE fromNode='" + viewpointName + "' fromField='bindTime' toNode='" + clockName +
               "' toField='set_startTime'/>";
        out += eol;
    }
}
