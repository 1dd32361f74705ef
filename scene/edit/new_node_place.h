// Where a node the scene did not have goes: after its last top-level Viewpoint, else at the
// start of its scene, on a line of its own. A new Viewpoint and a tour's nodes go there alike.
#pragma once

#include <string>

#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

// False, with the reason in *error, when the scene has no such place (an X3D file without a
// Scene element, or with an empty one).
bool HasPlaceForNewNodes(const CSceneModel& model, std::string* error);

// Inserts text (the new nodes, with no line ending at either end, in the file's own encoding)
// there; the line ending goes to whichever side keeps them on lines of their own.
CSceneEdit NewNodesEdit(const CSceneModel& model, const std::string& text);
// The same at the start of the scene, before every node it has.
CSceneEdit FirstNodesEdit(const CSceneModel& model, const std::string& text);
