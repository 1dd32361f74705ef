/*
 * Writes a single camera either as a VRML or X3D classic node on one line or as an X3D XML
 * element, from the ready texts in CViewpointFields. Optional fields appear only when set, and
 * always in a fixed order. A second path writes a plain Viewpoint straight from numbers into a
 * character buffer. Two escaping helpers cover VRML strings and XML attribute values.
 */
#include "calc/viewpoint_writer.h"

#include <cstring>

namespace {

// A backslash goes before each quote and backslash: a"b becomes "a\"b".
void AppendVrmlString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// The value is written unescaped, so only number texts and fixed words pass through here; names
// and descriptions go through AppendXmlAttributeText.
void AppendX3dField(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "='";
    out += value;
    out += '\'';
}

}  // namespace

// Attributes are quoted with single quotes, so the apostrophe must be escaped; '>' is left as it
// is.
void AppendXmlAttributeText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}


// The edges are left, bottom, right and top around the centre. For height 2 and aspect 1.5, h = 1
// and w = 1.5, which gives -1.5 -1 1.5 1 at the given decimals.
std::string OrthoEdges(double height, double aspect, int decimals) {
    const double h = height / 2;
    const double w = h * aspect;
    return FormatNumber(-w, decimals) + ' ' + FormatNumber(-h, decimals) + ' ' + FormatNumber(w, decimals) + ' ' +
           FormatNumber(h, decimals);
}

void AppendVrmlViewpoint(std::string& out, const CViewpointFields& fields) {
    // In VRML the DEF name comes before the node type.
    if (fields.defName) {
        out += "DEF ";
        out += *fields.defName;
        out += ' ';
    }
    out += fields.ortho ? "OrthoViewpoint { position " : "Viewpoint { position ";
    out += fields.position;
    out += " orientation ";
    out += fields.orientation;
    if (fields.fieldOfView) {
        out += " fieldOfView ";
        // An OrthoViewpoint's fieldOfView is a list of edges, so it gets brackets; a Viewpoint's
        // is a single angle.
        if (fields.ortho) out += "[ ";
        out += *fields.fieldOfView;
        if (fields.ortho) out += " ]";
    }
    // Only an X3D classic scene's node gets these: the calculator's VRML97 line never does.
    if (fields.nearDistance) {
        out += " nearDistance ";
        out += *fields.nearDistance;
    }
    if (fields.farDistance) {
        out += " farDistance ";
        out += *fields.farDistance;
    }
    // viewAll is written only when true and is otherwise left to its default.
    if (fields.viewAll) out += " viewAll TRUE";
    if (fields.description) {
        out += " description ";
        AppendVrmlString(out, *fields.description);
    }
    out += " }";
}

void AppendX3dViewpoint(std::string& out, const CViewpointFields& fields) {
    out += fields.ortho ? "<OrthoViewpoint" : "<Viewpoint";
    if (fields.defName) {
        // A name may hold '&' and '<', which XML must have as entities.
        out += " DEF='";
        AppendXmlAttributeText(out, *fields.defName);
        out += '\'';
    }
    AppendX3dField(out, "position", fields.position);
    AppendX3dField(out, "orientation", fields.orientation);
    // centerOfRotation is written only in the X3D element; the VRML line never has it.
    if (fields.centerOfRotation) AppendX3dField(out, "centerOfRotation", *fields.centerOfRotation);
    if (fields.fieldOfView) AppendX3dField(out, "fieldOfView", *fields.fieldOfView);
    if (fields.nearDistance) AppendX3dField(out, "nearDistance", *fields.nearDistance);
    if (fields.farDistance) AppendX3dField(out, "farDistance", *fields.farDistance);
    if (fields.viewAll) AppendX3dField(out, "viewAll", "true");
    if (fields.description) {
        out += " description='";
        AppendXmlAttributeText(out, *fields.description);
        out += '\'';
    }
    out += "/>";
}

namespace {

// N - 1 leaves out the literal's terminating null, so the text is joined on and no null is
// written.
template <std::size_t N>
char* WriteText(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// Three numbers with single spaces between them and none after the last.
char* WriteTriple(char* p, const CVector3& v) {
    p = WriteNumber(p, v.x);
    *p++ = ' ';
    p = WriteNumber(p, v.y);
    *p++ = ' ';
    return WriteNumber(p, v.z);
}

}  // namespace

// Writes no terminating null and returns one past the last character; the caller's buffer must
// have room for the whole line.
char* WritePlainVrmlViewpoint(char* p, const CVector3& position, const CAxisAngle& orientation) {
    p = WriteText(p, "Viewpoint { position ");
    p = WriteTriple(p, position);
    p = WriteText(p, " orientation ");
    p = WriteTriple(p, orientation.axis);
    *p++ = ' ';
    p = WriteNumber(p, orientation.angle);
    return WriteText(p, " }");
}
