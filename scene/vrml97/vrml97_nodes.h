// The nodes of VRML97 and their fields, for writing other encodings as VRML97: what a field
// holds decides how its value is spelled, and a node or field missing here is left out.
#pragma once

#include <string_view>

enum class CVrml97Kind {
    kBool,     // SFBool: TRUE / FALSE
    kString,   // SFString: one quoted string
    kStrings,  // MFString: [ "..." "..." ]
    kNumbers,  // SFFloat, SFInt32, SFTime, SFVec*, SFColor, SFRotation, SFImage
    kNumberList,  // their MF forms: [ ... ]
    kNode,     // SFNode
    kNodes,    // MFNode
};

struct CVrml97Field {
    std::string_view name;
    CVrml97Kind kind;
};

// Null when VRML97 has no field of that name in that node, or no such node (Script is absent
// too: its fields are its own).
const CVrml97Field* FindVrml97Field(std::string_view node, std::string_view field);
bool IsVrml97Node(std::string_view node);

// The field an X3D XML child element goes into when it names no containerField.
std::string_view DefaultContainerField(std::string_view childNode);
