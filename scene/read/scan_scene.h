// One scan of a scene with the scanner of its encoding, and its error as the programs show it.
#pragma once

#include <string>

#include "scene/read/byte_source.h"
#include "scene/read/scene_events.h"

// source is in encoding, as PeekSceneEncoding told.
bool ScanScene(CByteSource& source, CSceneEncoding encoding, CSceneEvents& events, CScanError& error);

// Ready to follow "ovix-cli: FILE": ": reason" for a file that cannot be read or is no scene,
// ":41:7: expected ..." for a syntax error.
std::string ScanErrorText(const CScanError& error);
