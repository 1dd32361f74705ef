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
    std::optional<double> orthoHeight;  // an OrthoViewpoint: the height its edges span, in the world
    // As the listing names the entry: "3", "2.1" in an inlined file; the selector that means it
    // alone ("Side", "House/Door"); the file it is written in, as named.
    std::string index, path, file;
    int local = 0;  // its number in its own file
};

// How a picture or a button names the entry: its listing index, then its DEF name (the scene's
// own) or its path through the Inlines (an inlined one), then its "description"; ": not drawn"
// when it has no world frame.
std::string ViewpointPickLabel(const CViewpointPick& pick);

// outer: the map from model's world to the scene's, for a file an Inline brings in.
std::vector<CViewpointPick> ViewpointPicks(const CSceneModel& model, const CAffine* outer = nullptr);
// The scene's entries and those of the files its Inlines bring in (FollowInlines has read
// them), in the listing's order, each with its world frame in the scene's world.
std::vector<CViewpointPick> AllViewpointPicks(const CSceneModel& model);

// A number names the scene file's own Viewpoints only: where its Inlines (once FollowInlines has
// read them) bring in more, "; one is inside an Inline, named ... as 1.1 or House/Door", by the
// first of them, to follow the line that says there is no such number; else nothing.
std::string InlinedViewpointsHint(const CSceneModel& model);

// The entry selector names: a listing number, else a DEF name (its first place), or a path
// through the Inlines (House/Door, 2.1) once FollowInlines has read them. 0, or 1 with *error
// set to one line, also when the entry has no world frame or the name means two entries.
int FindViewpointPick(const CSceneModel& model, std::string_view selector, CViewpointPick* pick,
                      std::string* error);

// The calculator's Position, Target and Up that reproduce a pick's world frame: Target along its
// direction at the distance from its position to center (10 when that is 0), the numbers with up
// to six decimals. The pick must have a world frame.
struct CPickTexts {
    std::string position, target, up;
};
// A vector as those texts write it: six decimals, trailing zeros dropped, no "-0".
std::string ShortTriple(const CVector3& v);
CPickTexts PickCameraTexts(const CViewpointPick& pick, const CVector3& center);
// "x y z" with six decimals, trailing zeros dropped, no "-0": the texts a person would type.
std::string ShortTriple(const CVector3& v);
// The camera that shows a scene with no Viewpoint whole, from the front: along -z with +y up,
// at the centre of its bounding box (halfSize its half extents), far enough back that the box
// fits a fieldOfView (radians) across the picture's smaller side. The texts as above.
CPickTexts FrontCameraTexts(const CVector3& center, const CVector3& halfSize, double fieldOfView);
