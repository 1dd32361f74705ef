// Aiming a Viewpoint of a scene file, or adding one, in the file itself: planned, written beside
// it, read back and renamed over it (scene/replace_file.h), so the file is never damaged.
// ovix-cli --in-place and the Preview's "Write to Scene" both go through here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scene/aim.h"
#include "scene/replace_file.h"

// selector names the Viewpoint to aim (a listing number or DEF name); nothing adds a new one.
// watchedDef, when given, is the DEF name the scan looks out for (--def). Returns 0; else 1 or
// 2 (as RewriteFileInPlace) with *error set to one line that follows the file's name: ": reason",
// or ":41:7: expected ..." for a syntax error; or kReplaceStopped. On any failure the file is as
// it was. The file is locked (scene/file_lock.h) from its first read to the rename. replace
// gives --break-links, the watch and where the warnings go (the plan's, such as a scale taken
// as uniform, and what could not be kept of the old file); its stamp and lock are this call's.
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
