/*
 * Rewrites a scene file through a fixed sequence of stamp, load, plan and verified replace.
 * EditSceneFileInPlace stamps the file, runs the edit's prepare hook on a fresh model, loads the
 * scene into it, and asks the edit's plan for the text edits. It then hands those edits to
 * RewriteFileInPlace together with a verifier, which reloads the written file the same way, counts
 * its Viewpoints and runs the edit's own check. AimSceneFileInPlace fills such an edit to aim a
 * selected Viewpoint, or to add a new one when no selector is given.
 */
#include "scene/aim_file.h"

#include "scene/replace_file.h"
#include "scene/scene_model_load.h"
#include "scene/viewpoint_edits.h"

int EditSceneFileInPlace(const std::string& path, const CSceneFileEdit& edit, std::string* error) {
    // Prefixes ": " so the message can follow the file's name, and returns the caller's status, so
    // the codes from plan and from the rewrite pass through unchanged.
    auto fail = [&](const std::string& reason, int status) {
        *error = ": " + reason;
        return status;
    };
    // Taken before the first read, so that a change by someone else meanwhile is not overwritten.
    CFileStamp stamp;
    std::string reason;
    if (!ReadFileStamp(path, &stamp, &reason)) return fail(reason, 1);

    CSceneModel model;
    if (edit.prepare) edit.prepare(model);
    // LoadScene fills *error itself, so its message is kept as it is and only status 1 is
    // returned.
    if (LoadScene(path, model, error) != 0) return 1;

    CSceneEdits edits;
    const int planned = edit.plan(model, &edits, &reason);
    if (planned != 0) return fail(reason, planned);

    // The new file must read back as a scene with the same Viewpoints (and the added ones).
    const std::size_t expectedPlaces = model.places.size() + edit.addedPlaces;
    const CVerifyFile verify = [&](const std::string& tmpPath, std::string* why) {
        CSceneModel check;
        // The same prepare runs on the read-back model, so the written file is scanned exactly as
        // the original was (for example, for the same watchedDef).
        if (edit.prepare) edit.prepare(check);
        if (LoadScene(tmpPath, check, why) != 0) {
            *why = "it" + *why;
            return false;
        }
        // For example, a file with 3 Viewpoints and one added must read back with 4.
        if (check.places.size() != expectedPlaces) {
            *why = "it lists " + std::to_string(check.places.size()) + " Viewpoints instead of " +
                   std::to_string(expectedPlaces);
            return false;
        }
        // An edit with no check passes once the load and the count succeed.
        return !edit.check || edit.check(check, why);
    };
    // The stamp taken before the first read lets the rewrite see a change made to the file since
    // then.
    const int status = RewriteFileInPlace(path, edits, verify, &reason, &stamp);
    if (status != 0) return fail(reason, status);
    return 0;
}

int AimSceneFileInPlace(const std::string& path, const std::optional<std::string>& selector,
                        const CCameraTexts& camera, const CAimOptions& options,
                        const std::optional<std::string>& watchedDef, std::string* error) {
    CSceneFileEdit edit;
    // Every lambda captures by reference; this is valid because they run only inside
    // EditSceneFileInPlace, before this call returns.
    edit.prepare = [&](CSceneModel& model) {
        if (watchedDef) model.watchedDef = *watchedDef;
    };
    edit.plan = [&](const CSceneModel& model, CSceneEdits* edits, std::string* reason) {
        CViewpointChange change;
        const int planned = selector ? PlanAim(model, *selector, camera, options, &change, reason)
                                     : PlanAdd(model, camera, options, &change, reason);
        // The edits are filled only when planning succeeded; on failure reason carries the cause.
        if (planned == 0) *edits = ViewpointEdits(model, change);
        return planned;
    };
    // Only adding a Viewpoint changes the count the read-back must show.
    edit.addedPlaces = selector ? 0 : 1;
    return EditSceneFileInPlace(path, edit, error);
}
