#include "calc/viewpoint_writer.h"

#include <cstring>

namespace {

void AppendVrmlString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendX3dField(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "='";
    out += value;
    out += '\'';
}

}  // namespace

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


void AppendVrmlViewpoint(std::string& out, const CViewpointFields& fields) {
    if (fields.defName) {
        out += "DEF ";
        out += *fields.defName;
        out += ' ';
    }
    out += "Viewpoint { position ";
    out += fields.position;
    out += " orientation ";
    out += fields.orientation;
    if (fields.fieldOfView) {
        out += " fieldOfView ";
        out += *fields.fieldOfView;
    }
    if (fields.description) {
        out += " description ";
        AppendVrmlString(out, *fields.description);
    }
    out += " }";
}

void AppendX3dViewpoint(std::string& out, const CViewpointFields& fields) {
    out += "<Viewpoint";
    if (fields.defName) {
        // A name may hold '&' and '<', which XML must have as entities.
        out += " DEF='";
        AppendXmlAttributeText(out, *fields.defName);
        out += '\'';
    }
    AppendX3dField(out, "position", fields.position);
    AppendX3dField(out, "orientation", fields.orientation);
    if (fields.centerOfRotation) AppendX3dField(out, "centerOfRotation", *fields.centerOfRotation);
    if (fields.fieldOfView) AppendX3dField(out, "fieldOfView", *fields.fieldOfView);
    if (fields.description) {
        out += " description='";
        AppendXmlAttributeText(out, *fields.description);
        out += '\'';
    }
    out += "/>";
}

namespace {

template <std::size_t N>
char* WriteText(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

char* WriteTriple(char* p, const CVector3& v) {
    p = WriteNumber(p, v.x);
    *p++ = ' ';
    p = WriteNumber(p, v.y);
    *p++ = ' ';
    return WriteNumber(p, v.z);
}

}  // namespace

char* WritePlainVrmlViewpoint(char* p, const CVector3& position, const CAxisAngle& orientation) {
    p = WriteText(p, "Viewpoint { position ");
    p = WriteTriple(p, position);
    p = WriteText(p, " orientation ");
    p = WriteTriple(p, orientation.axis);
    *p++ = ' ';
    p = WriteNumber(p, orientation.angle);
    return WriteText(p, " }");
}
