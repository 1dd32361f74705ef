// The Preview's list of Viewpoints: the listing's entries, those of the files the scene's Inlines
// bring in too, in the listing's order and named by its numbers; and writing an inlined one back
// into its own file.
#pragma once

#include <string>
#include <vector>

#include "geometry/vector3.h"
#include "scene/edit/aim.h"
#include "scene/edit/replace_file.h"
#include "scene/model/scene_model.h"
#include "scene/model/viewpoint_match.h"
#include "scene/model/viewpoint_pick.h"

// An entry of a file an Inline brings in ("1.1"), not one of the scene's own.
bool IsInlinedPick(const CViewpointPick& pick);

// For the scene read in model (its Inlines followed here): each entry, what finds it again in
// its own file, and Auto's decimals for it with its Target as far as center.
void ListViewpointEntries(CSceneModel& model, const CVector3& center, std::vector<CViewpointPick>& picks,
                          std::vector<CListedViewpoint>& listed, std::vector<int>& autoDigits);

// Aims the inlined entry pick (listed as listed) of the scene at scenePath at camera, given in
// the scene's world, by rewriting the file it is in, with every guarantee of an in-place edit.
// Refused when that file is inlined in more than one place. 0 with *file set to the file
// changed; else 1 or 2 with *error set to one whole line (which file, and why).
int AimInlinedEntry(const std::string& scenePath, const CViewpointPick& pick, const CListedViewpoint& listed,
                    const CCameraTexts& camera, const CReplaceOptions& replace, std::string* file, std::string* error);
