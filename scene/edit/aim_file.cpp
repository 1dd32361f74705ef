#include "scene/edit/aim_file.h"

#include "scene/edit/file_lock.h"
#include "scene/edit/replace_file.h"
#include "scene/model/scene_model_load.h"
#include "scene/edit/viewpoint_edits.h"

namespace {

// The scene read through a source that ends when the watch asks to stop.
int LoadWatched(const std::string& path, CSceneModel& model, std::string* error, CReplaceWatch* watch) {
    if (!watch) return LoadScene(path, model, error);
    std::unique_ptr<CByteSource> source = OpenByteSource(path, error);
    if (!source) {
        *error = ": " + *error;
        return 1;
    }
    const int status =
        LoadScene(MakeStoppableSource(std::move(source), [watch] { return watch->StopRequested(); }), model, error, path);
    return status != 0 && watch->StopRequested() ? kReplaceStopped : status;
}

// The Viewpoint's change planned, its warnings passed on, and turned into edits.
int PlanViewpoint(const CSceneModel& model, const std::optional<std::string>& selector, const CCameraTexts& camera,
                  const CAimOptions& options, const CReplaceOptions& replace, CSceneEdits* edits,
                  std::string* reason) {
    CViewpointChange change;
    const int planned = selector ? PlanAim(model, *selector, camera, options, &change, reason)
                                 : PlanAdd(model, camera, options, &change, reason);
    if (planned != 0) return planned;
    if (replace.warnings != nullptr) {
        replace.warnings->insert(replace.warnings->end(), change.warnings.begin(), change.warnings.end());
    }
    *edits = ViewpointEdits(model, change);
    return 0;
}

}  // namespace

int EditSceneFileInPlace(const std::string& path, const CSceneFileEdit& edit, std::string* error,
                         const CReplaceOptions& replace) {
    auto fail = [&](const std::string& reason, int status) {
        *error = ": " + reason;
        return status;
    };
    CReplaceWatch* watch = replace.watch;
    // Held from the first read to the rename: a second writer waits, then reads our edit.
    CFileLock lock;
    std::string reason;
    const int locked = lock.Lock(path, &reason, [watch] { return watch && watch->StopRequested(); });
    if (locked == CFileLock::kStopped) return kReplaceStopped;
    if (locked != 0) return fail(reason, locked);
    // Taken before the first read, so that a change by someone else meanwhile is not overwritten.
    CFileStamp stamp;
    if (!ReadFileStamp(path, &stamp, &reason)) return fail(reason, 1);

    CSceneModel model;
    if (edit.prepare) edit.prepare(model);
    if (const int loaded = LoadWatched(path, model, error, watch); loaded != 0) return loaded;

    CSceneEdits edits;
    const int planned = edit.plan(model, &edits, &reason);
    if (planned != 0) return fail(reason, planned);

    // The new file must read back as a scene with the same Viewpoints (and the added ones).
    const std::size_t expectedPlaces = model.places.size() + edit.addedPlaces;
    const CVerifyFile verify = [&](const std::string& tmpPath, std::string* why) {
        CSceneModel check;
        if (edit.prepare) edit.prepare(check);
        if (LoadWatched(tmpPath, check, why, watch) != 0) {
            *why = "it" + *why;
            return false;
        }
        if (check.places.size() != expectedPlaces) {
            *why = "it lists " + std::to_string(check.places.size()) + " Viewpoints instead of " +
                   std::to_string(expectedPlaces);
            return false;
        }
        return !edit.check || edit.check(check, why);
    };
    CReplaceOptions withLock = replace;
    withLock.expected = &stamp;
    withLock.lock = &lock;
    const int status = RewriteFileInPlace(path, edits, verify, &reason, withLock);
    if (status != 0) return status == kReplaceStopped ? status : fail(reason, status);
    return 0;
}

int AimSceneFileInPlace(const std::string& path, const std::optional<std::string>& selector,
                        const CCameraTexts& camera, const CAimOptions& options,
                        const std::optional<std::string>& watchedDef, std::string* error,
                        const CReplaceOptions& replace) {
    CSceneFileEdit edit;
    edit.prepare = [&](CSceneModel& model) {
        if (watchedDef) model.watchedDef = *watchedDef;
    };
    edit.plan = [&](const CSceneModel& model, CSceneEdits* edits, std::string* reason) {
        return PlanViewpoint(model, selector, camera, options, replace, edits, reason);
    };
    edit.addedPlaces = selector ? 0 : 1;
    return EditSceneFileInPlace(path, edit, error, replace);
}

int AimChosenViewpointInPlace(const std::string& path, const CChooseViewpoint& choose, const CCameraTexts& camera,
                              const CAimOptions& options, std::string* error, const CReplaceOptions& replace) {
    CSceneFileEdit edit;
    edit.plan = [&](const CSceneModel& model, CSceneEdits* edits, std::string* reason) {
        std::string chosen;
        if (!choose(model, &chosen, reason)) return 1;
        return PlanViewpoint(model, chosen, camera, options, replace, edits, reason);
    };
    return EditSceneFileInPlace(path, edit, error, replace);
}
