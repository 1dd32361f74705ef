// Reading a scene file into a CSceneModel: its encoding told from its first bytes, then one scan
// with the scanner of that encoding.
#pragma once

#include <string>

#include "scene/read/byte_source.h"
#include "scene/model/scene_model.h"

// 0, or 1 with *error set, ready to follow "ovix-cli: FILE": ": reason" for a file that cannot
// be read or is no scene, ":41:7: expected ..." for a syntax error. model.watchedDef is kept.
int LoadScene(const std::string& path, CSceneModel& model, std::string* error);
// The same from a source already open (tests, and a file read twice). path, when given, is the
// file it is: the EXTERNPROTOs it declares are read from the files beside it.
int LoadScene(std::unique_ptr<CByteSource> source, CSceneModel& model, std::string* error,
              const std::string& path = {});
