// The Viewpoints of a scene as places to look from: each listing entry with its world frame and
// field of view, for a picture drawn from one and for the Preview's list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/model/scene_model.h"
#include "scene/model/viewpoint_world.h"

struct CViewpointPick {
    int number = 0;             // the listing's, from 1
    std::string def;            // empty when none
    std::string description;    // its text, empty when none
    std::optional<CWorldCamera> world;  // nothing with why set: PROTO body, Billboard...
    std::string why;
    double fieldOfView = 0.785398;  // radians; an OrthoViewpoint keeps the default
    std::optional<double> orthoHeight;  // an OrthoViewpoint: the height its edges span
};

std::vector<CViewpointPick> ViewpointPicks(const CSceneModel& model);

// The entry selector names: a listing number, else a DEF name (its first place). 0, or 1 with
// *error set to one line, also when the entry has no world frame.
int FindViewpointPick(const CSceneModel& model, std::string_view selector, CViewpointPick* pick,
                      std::string* error);

// The calculator's Position, Target and Up that reproduce a pick's world frame: Target along its
// direction at the distance from its position to center (10 when that is 0), the numbers with up
// to six decimals. The pick must have a world frame.
struct CPickTexts {
    std::string position, target, up;
};
CPickTexts PickCameraTexts(const CViewpointPick& pick, const CVector3& center);
// The camera that shows a scene with no Viewpoint whole, from the front: along -z with +y up,
// at the centre of its bounding box (halfSize its half extents), far enough back that the box
// fits a fieldOfView (radians) across the picture's smaller side. The texts as above.
CPickTexts FrontCameraTexts(const CVector3& center, const CVector3& halfSize, double fieldOfView);
