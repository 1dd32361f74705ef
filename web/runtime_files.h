// Which files of the X3D runtime go beside a page. The runtime is installed as a folder (its
// core script, style sheet, licences and assets); a scene needs only some of its assets: fonts
// for Text, hatch patterns for FillProperties, decoders for the texture and model formats it
// reads. Its components are loaded by the profile and the nodes a file declares, which only the
// runtime knows when it reads the file: all of them go.
#pragma once

#include <set>
#include <string>
#include <vector>

// The runtime folder: beside ovix-cli in the build folder, or where it is installed; empty when
// none is found.
std::string FindWebRuntime();

// The runtime's files for a scene of these node types that reads these files, relative to the
// runtime folder; those that are not there are left out. Empty when the runtime's core is missing.
std::vector<std::string> RuntimeFilesFor(const std::string& runtime, const std::set<std::string>& nodeTypes,
                                         const std::vector<std::string>& sceneFiles);
