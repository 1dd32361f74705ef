// An X3D scene (XML or classic encoding, gzip too) written out as VRML97 classic text, for
// whatever reads VRML97 only. Nodes and fields that VRML97 lacks are left out and named, as are
// PROTO instances and Scripts; ROUTEs go: what is kept is what a still picture needs. A VRML97
// file comes back converted only when something in it had to be left out (scene/vrml97/vrml97_left_out.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/read/byte_source.h"
#include "scene/vrml97/vrml97_left_out.h"

struct CVrml97Text {
    std::string text;  // from "#VRML V2.0 utf8" on
    // What was left out, sorted, each once: node types ("IndexedTriangleSet"), fields
    // ("Box.solid"), PROTO instances ("Lamp (PROTO)").
    std::vector<std::string> leftOut;
    // VRML97: a line for each bound that was hit (PROTO instances past the bound on nodes) and
    // the nodes counted, those of the files read before included.
    std::vector<std::string> limits;
    bool pastBound = false;  // the last of limits is the bound on nodes
    long long nodes = 0;
    // VRML97: what an instance of each PROTO or EXTERNPROTO declared at the top makes, and the
    // first of them (what a URL without #Name gives).
    std::map<std::string, long long, std::less<>> protoSizes;
    std::string firstProto;
    // VRML97 nested deeper than the scanner takes: nothing was counted or left out.
    bool tooDeep = false;
};

enum class CX3dRead {
    kConverted,
    kVrml97,  // the file is VRML97 with nothing to leave out: out untouched
    kNotAScene,  // neither VRML97 nor X3D by its first bytes (whatever else may read it)
    kFailed,  // *error says why, as LoadScene spells it: ": why" or ":line:column: why"
};

// counted: the nodes of the scene's files read before this one (see proto_expansion.h);
// externSize: what an instance of one of its EXTERNPROTOs makes.
CX3dRead Vrml97FromX3d(std::unique_ptr<CByteSource> source, CVrml97Text* out, std::string* error,
                       long long counted = 0, const CExternProtoSize& externSize = {});
CX3dRead Vrml97FromX3d(const std::string& path, CVrml97Text* out, std::string* error);

// Whether a part left out ("Box.solid", "TouchSensor.description", "MetadataString") could
// change a still picture: not a field of a Viewpoint or NavigationInfo (the picture's camera is
// ours), nor a sensor, event utility, interpolator or metadata (nothing acts in a still).
bool ChangesAStillPicture(std::string_view entry);
// "left out what VRML97 has no form for: A, B.c": of what could change a still picture, or with
// everything of all of it; empty when there is nothing to name.
std::string LeftOutLine(const std::vector<std::string>& leftOut, bool everything = false);
