// Adding whole nodes (a tour: a Viewpoint, its clock, interpolators and ROUTEs) to a scene, where
// --add puts a new Viewpoint: on lines of their own after the last top-level Viewpoint, or at
// the start of the scene. The nodes' text comes from the caller, in the scene's own encoding.
#pragma once

#include "scene/edit/replace_file.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/tour_writer.h"
#include "scene/edit/aim_file.h"
#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

struct CNodesToAdd {
    // The nodes, each line ended by eol; x3d asks for X3D XML, else the classic encoding.
    std::function<std::string(bool x3d, std::string_view eol)> text;
    // The DEF names the text gives, which the scene must not have yet; the first is the Viewpoint's.
    std::vector<std::string> names;
    // At the very start of the scene, before every node, so that its Viewpoint is the scene's
    // first, the one a browser binds at load; else where --add puts a Viewpoint.
    bool first = false;
    // When given, asked of the scene as it is read for an in-place rewrite (the file locked and
    // its stamp taken): false refuses the edit with *error set to the reason, the file untouched.
    std::function<bool(std::string* error)> stillAsShown;
};

// A camera tour's nodes (calc/tour_writer.h), named after its Viewpoint: N, NClock, NPosition,
// NOrientation; a bound one goes first in the scene. tour must outlive the result.
CNodesToAdd TourNodes(const CTourFields& tour);

// Before LoadScene: watch the names, so that PlanAddNodes can refuse a clash.
void WatchNames(const CNodesToAdd& nodes, CSceneModel& model);
// The edit that adds the nodes. 0, or 1 with *error set to one line.
int PlanAddNodes(const CSceneModel& model, const CNodesToAdd& nodes, CSceneEdits* edits, std::string* error);
// The steps of adding them (scene/edit/aim_file.h), for a rewrite in place or to standard
// output: the names watched, the plan, and the read-back (one more Viewpoint, the first name
// there). nodes must outlive it.
CSceneFileEdit AddNodesEdit(const CNodesToAdd& nodes);
// The same in the file itself, written beside it, read back (one more Viewpoint, the new names
// there) and renamed over it. 0; else 1 or 2 as AimSceneFileInPlace, with *error set to
// ": reason" or ":41:7: ..."; or kReplaceStopped; on any failure the file is as it was. Locked
// from the first read to the rename; replace gives --break-links, the watch and the warnings.
int AddNodesToSceneFileInPlace(const std::string& path, const CNodesToAdd& nodes, std::string* error,
                               const CReplaceOptions& replace = {});
