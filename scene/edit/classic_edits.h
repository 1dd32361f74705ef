// The edit texts of the classic encoding: a present field's value replaced from its first to
// its last byte, absent fields inserted just after the node's opening brace, a new Viewpoint on
// a line of its own after the last top-level one (or at the start of the scene).
#pragma once

#include "scene/edit/aim.h"
#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

CSceneEdits ClassicEdits(const CSceneModel& model, const CViewpointChange& change);

// "text" with '"' and '\' escaped by '\', quotes included.
std::string ClassicString(std::string_view text);
