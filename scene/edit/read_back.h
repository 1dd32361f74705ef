// What a rewritten scene must be when it is read back, before it replaces the file or goes to
// standard output: a scene again, listing the Viewpoints the old one listed and the added ones,
// and whatever the edit's own check asks of it. A rewrite that fails here goes nowhere.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "scene/model/scene_model.h"
#include "scene/read/byte_source.h"

struct CReadBack {
    std::function<void(CSceneModel&)> prepare;  // what the scan watches (DEF names)
    std::size_t places = 0;                      // the Viewpoints it must list
    std::function<bool(const CSceneModel&, std::string*)> check;
};

// True when source reads back as expected. Else false with *why set to one line that names the
// rewrite as name: "hall.x3d:1:45: expected ...", "hall.x3d lists 3 Viewpoints instead of 4",
// or the check's reason. path, when given, is where the EXTERNPROTOs it declares are read from.
bool ReadsBack(std::unique_ptr<CByteSource> source, const std::string& name, const CReadBack& expected,
               std::string* why, const std::string& path = {});
