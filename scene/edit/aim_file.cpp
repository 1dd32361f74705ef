#include "scene/edit/aim_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scene/edit/file_lock.h"
#include "scene/edit/replace_file.h"
#include "scene/model/scene_model_load.h"
#include "scene/edit/viewpoint_edits.h"

namespace {

// The scene read from the file open on fd (path names it for its EXTERNPROTOs), through a
// source that ends when the watch asks to stop.
int LoadWatched(int fd, const std::string& path, CSceneModel& model, std::string* error, CReplaceWatch* watch) {
    std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(fd, error);
    if (!source) {
        *error = ": " + *error;
        return 1;
    }
    if (watch) source = MakeStoppableSource(std::move(source), [watch] { return watch->StopRequested(); });
    const int status = LoadScene(std::move(source), model, error, path);
    return status != 0 && watch && watch->StopRequested() ? kReplaceStopped : status;
}

// The name of the file at the end of path.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

CReadBack ReadBackOf(const CSceneFileEdit& edit, const CSceneModel& model) {
    return CReadBack{edit.prepare, model.places.size() + edit.addedPlaces, edit.check};
}

int EditSceneFileInPlace(const std::string& path, const CSceneFileEdit& edit, std::string* error,
                         const CReplaceOptions& replace) {
    auto fail = [&](const std::string& reason, int status) {
        *error = ": " + reason;
        return status;
    };
    CReplaceWatch* watch = replace.watch;
    // A symbolic link is followed here once: another program that retargets it meanwhile must
    // not send the lock, the read, the rewrite or the rename to a file of its choosing.
    CResolvedFile file;
    std::string reason;
    if (!file.Resolve(path, &reason)) return fail(reason, 1);
    // Held from the first read to the rename: a second writer waits, then reads our edit.
    CFileLock lock;
    const int locked = lock.Lock(file, &reason, [watch] { return watch && watch->StopRequested(); });
    if (locked == CFileLock::kStopped) return kReplaceStopped;
    if (locked != 0) return fail(reason, locked);
    // Taken before the first read, so that a change by someone else meanwhile is not overwritten.
    CFileStamp stamp;
    if (!ReadFileStamp(lock.Fd(), &stamp, &reason)) return fail(reason, 1);

    CSceneModel model;
    if (edit.prepare) edit.prepare(model);
    if (const int loaded = LoadWatched(lock.Fd(), path, model, error, watch); loaded != 0) return loaded;

    CSceneEdits edits;
    const int planned = edit.plan(model, &edits, &reason);
    if (planned != 0) return fail(reason, planned);

    // The new file, beside the old one in the same folder, must read back as a scene with the
    // same Viewpoints (and the added ones); its errors name the file it is to become.
    const CReadBack readBack = ReadBackOf(edit, model);
    const CVerifyFile verify = [&](const std::string& tmpPath, std::string* why) {
        const int fd = file.Open(O_RDONLY | O_NONBLOCK, BaseName(tmpPath));
        if (fd < 0) {
            *why = BaseName(path) + ": " + std::strerror(errno);
            return false;
        }
        std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(fd, why);
        ::close(fd);
        if (!source) {
            *why = BaseName(path) + ": " + *why;
            return false;
        }
        if (watch) source = MakeStoppableSource(std::move(source), [watch] { return watch->StopRequested(); });
        return ReadsBack(std::move(source), BaseName(path), readBack, why, path);
    };
    CReplaceOptions withLock = replace;
    withLock.expected = &stamp;
    withLock.file = &file;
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
