// Where one listing entry looks from in the world: the frames around its place, then the
// Viewpoint's position and orientation (defaults where absent), in base units and radians
// whatever UNIT the scene declares. The listing, the pictures and the Preview all ask here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scene/model/scene_model.h"
#include "scene/model/viewpoint_world.h"

// A field's text as written, its default when absent or too long to hold.
std::string FieldOrDefault(const CViewpointNode& node, std::string_view name);

// Nothing with *why set: inside a PROTO body, under a Billboard, a field that is not numbers...
// outer: the map from model's world to the scene's, for a file an Inline brings in.
std::optional<CWorldCamera> PlaceCamera(const CSceneModel& model, const CViewpointPlace& place, std::string* why,
                                        const CAffine* outer = nullptr);
