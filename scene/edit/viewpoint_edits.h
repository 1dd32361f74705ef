// The edits that put a CViewpointChange into a scene, in the scene's own encoding.
#pragma once

#include "scene/edit/aim.h"
#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

CSceneEdits ViewpointEdits(const CSceneModel& model, const CViewpointChange& change);
