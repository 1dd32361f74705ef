// Aiming a Viewpoint of a scene, or adding one: the camera is given in world coordinates and
// turned into the fields the Viewpoint needs where it stands (through the Transforms around it).
// What comes out is encoding-neutral, a CViewpointChange; each encoding's edit texts
// (ClassicEdits in scene/edit/classic_edits.h, the XML one beside the XML scanner) place it in the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/viewpoint_writer.h"
#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

// The camera as typed: three numbers each, as for the calculator.
struct CCameraTexts {
    std::string position, target, up;
};

struct CAimOptions {
    // --digits N: every number with N decimals, the orientation from the precise solver, as
    // ovix-cli prints them. Otherwise each number keeps as many decimals as it was typed with
    // (at least 2) and the orientation as many as its aim needs (scene/edit/edit_digits.h).
    int decimals = 2;
    bool precise = false;
    std::optional<double> fieldOfView;
    std::optional<std::string> description;  // raw UTF-8, one line
    bool centerOfRotation = false;           // X3D only: the target, in the Viewpoint's coordinates
    std::string def;                         // --add: the new Viewpoint's DEF name
    // X3D only: an OrthoViewpoint's height at the target and aspect, X3D 4's clipping
    // distances and viewAll.
    std::optional<double> ortho;
    double aspect = 4.0 / 3.0;
    std::optional<double> nearDistance, farDistance;
    bool viewAll = false;
};

// One field's new value: numbers in the number format, or (isString) the raw text of a string,
// which each encoding quotes and escapes its own way.
struct CFieldChange {
    std::string name;
    std::string text;
    bool isString = false;
};

struct CViewpointChange {
    int node = -1;           // index in CSceneModel::nodes; -1 adds a new Viewpoint
    std::string def;         // the new one's DEF name, empty for none
    bool ortho = false;      // the new one is an OrthoViewpoint
    std::vector<CFieldChange> fields;  // in the order the calculator writes them
    std::vector<std::string> warnings; // one line each: what was taken as it nearly is
};

// A new Viewpoint's fields as the writers of calc/viewpoint_writer.h take them; the texts are
// views into change, which must outlive them.
CViewpointFields NewViewpointFields(const CViewpointChange& change);

// The Viewpoint that selector names (a listing number, else a DEF name) set to look from
// camera.position at camera.target with camera.up, all in world coordinates. 0, or 1 with
// *error set to one line (no place in the world, a non-uniform scale, USEs that disagree...).
int PlanAim(const CSceneModel& model, std::string_view selector, const CCameraTexts& camera,
            const CAimOptions& options, CViewpointChange* change, std::string* error);
// A new top-level Viewpoint for the camera. 0, or 1 with *error set.
int PlanAdd(const CSceneModel& model, const CCameraTexts& camera, const CAimOptions& options,
            CViewpointChange* change, std::string* error);
