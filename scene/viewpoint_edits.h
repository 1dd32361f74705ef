// The edits that put a CViewpointChange into a scene, in the scene's own encoding.
#pragma once

#include "scene/aim.h"
#include "scene/scene_edit.h"
#include "scene/scene_model.h"

CSceneEdits ViewpointEdits(const CSceneModel& model, const CViewpointChange& change);
