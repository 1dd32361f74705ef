// Aiming a Viewpoint of a file an Inline brings in: the camera, given in the scene's world, taken
// into that file's own, and the file to rewrite. ovix-cli and the Preview's "Write to Scene"
// both go through here, then rewrite that file as they would the scene itself.
#pragma once

#include <string>

#include "scene/edit/aim.h"
#include "scene/model/scene_model.h"
#include "scene/read/inline_files.h"

struct CInlinedAim {
    std::string file;    // the inlined file, as the scene names it
    CCameraTexts local;  // the camera in that file's world, in full precision
};

// model has had FollowInlines. 0, or 1 with *error set to one line (the reason only): the file
// is inlined in more than one place (its Viewpoint would move in all of them, so it is refused,
// naming them), an Inline on the way has no world frame or is under a scale of 0, or camera is
// not numbers. shown is how the Viewpoint is named in those lines.
int PlanInlinedAim(const CSceneModel& model, const CInlineTarget& target, const CCameraTexts& camera,
                   const std::string& shown, CInlinedAim* aim, std::string* error);
