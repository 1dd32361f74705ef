// Aiming a Viewpoint of a scene file, or adding one, in the file itself: planned, written beside
// it, read back and renamed over it (scene/edit/replace_file.h), so the file is never damaged.
// ovix-cli --in-place and the Preview's "Write to Scene" both go through here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scene/edit/aim.h"
#include "scene/edit/read_back.h"
#include "scene/edit/replace_file.h"
#include "scene/edit/scene_edit.h"
#include "scene/model/scene_model.h"

// What an in-place edit of a scene file does in the steps every such edit takes.
struct CSceneFileEdit {
    // Sets what the scan watches (DEF names) before the scene and its rewrite are read.
    std::function<void(CSceneModel&)> prepare;
    // The edits for the scene as read: 0, or 1 with *error set to one line (the reason only).
    std::function<int(const CSceneModel&, CSceneEdits*, std::string*)> plan;
    // The rewrite must list this many more Viewpoints, and check (when given) accept it.
    std::size_t addedPlaces = 0;
    std::function<bool(const CSceneModel&, std::string*)> check;
};
// What the rewrite of the scene read as model must read back as.
CReadBack ReadBackOf(const CSceneFileEdit& edit, const CSceneModel& model);

// path resolved once (its symbolic links followed) and from then on only that folder and name
// used; the file locked (scene/edit/file_lock.h) and its stamp taken before the first read, the scene
// loaded and the edits planned, written beside the file, read back and renamed over it, the
// lock held to the rename. Returns 0; else 1 or 2 (as RewriteFileInPlace) with *error set to one
// line that follows the file's name: ": reason", or ":41:7: expected ..." for a syntax error; or
// kReplaceStopped. On any failure the file is as it was. replace gives --break-links, the watch
// and where the warnings go; its stamp and lock are this call's.
int EditSceneFileInPlace(const std::string& path, const CSceneFileEdit& edit, std::string* error,
                         const CReplaceOptions& replace = {});

// selector names the Viewpoint to aim (a listing number or DEF name); nothing adds a new one.
// watchedDef, when given, is the DEF name the scan looks out for (--def). Returns 0; else 1 or
// 2 (as RewriteFileInPlace) with *error set to one line that follows the file's name: ": reason",
// or ":41:7: expected ..." for a syntax error; or kReplaceStopped; as EditSceneFileInPlace.
// The plan's warnings (a scale taken as uniform) go where replace's warnings go.
int AimSceneFileInPlace(const std::string& path, const std::optional<std::string>& selector,
                        const CCameraTexts& camera, const CAimOptions& options,
                        const std::optional<std::string>& watchedDef, std::string* error,
                        const CReplaceOptions& replace = {});

// The same for a Viewpoint chosen on the scene as it is read for the rewrite (with the lock held
// and after the stamp that guards the rename is taken): choose gives its selector, or false with
// *error set to the reason, and nothing is written.
using CChooseViewpoint = std::function<bool(const CSceneModel& model, std::string* selector, std::string* error)>;
int AimChosenViewpointInPlace(const std::string& path, const CChooseViewpoint& choose, const CCameraTexts& camera,
                              const CAimOptions& options, std::string* error, const CReplaceOptions& replace = {});
