#include "scene/aim_file.h"

#include "scene/replace_file.h"
#include "scene/scene_model_load.h"
#include "scene/viewpoint_edits.h"

namespace {

int AimInPlace(const std::string& path, const CChooseViewpoint* choose, std::optional<std::string> selector,
               const CCameraTexts& camera, const CAimOptions& options, const std::optional<std::string>& watchedDef,
               std::string* error, std::vector<std::string>* warnings) {
    auto fail = [&](const std::string& reason, int status) {
        *error = ": " + reason;
        return status;
    };
    // Taken before the first read, so that a change by someone else meanwhile is not overwritten.
    CFileStamp stamp;
    std::string reason;
    if (!ReadFileStamp(path, &stamp, &reason)) return fail(reason, 1);

    CSceneModel model;
    if (watchedDef) model.watchedDef = *watchedDef;
    if (LoadScene(path, model, error) != 0) return 1;

    if (choose != nullptr) {
        std::string chosen;
        if (!(*choose)(model, &chosen, &reason)) return fail(reason, 1);
        selector = chosen;
    }

    CViewpointChange change;
    const int planned = selector ? PlanAim(model, *selector, camera, options, &change, &reason)
                                 : PlanAdd(model, camera, options, &change, &reason);
    if (planned != 0) return fail(reason, planned);
    if (warnings != nullptr) *warnings = change.warnings;
    const CSceneEdits edits = ViewpointEdits(model, change);

    // The new file must read back as a scene with the same Viewpoints (one more for an added one).
    const std::size_t expectedPlaces = model.places.size() + (selector ? 0 : 1);
    const CVerifyFile verify = [&](const std::string& tmpPath, std::string* why) {
        CSceneModel check;
        if (LoadScene(tmpPath, check, why) != 0) {
            *why = "it" + *why;
            return false;
        }
        if (check.places.size() != expectedPlaces) {
            *why = "it lists " + std::to_string(check.places.size()) + " Viewpoints instead of " +
                   std::to_string(expectedPlaces);
            return false;
        }
        return true;
    };
    const int status = RewriteFileInPlace(path, edits, verify, &reason, &stamp);
    if (status != 0) return fail(reason, status);
    return 0;
}

}  // namespace

int AimSceneFileInPlace(const std::string& path, const std::optional<std::string>& selector,
                        const CCameraTexts& camera, const CAimOptions& options,
                        const std::optional<std::string>& watchedDef, std::string* error,
                        std::vector<std::string>* warnings) {
    return AimInPlace(path, nullptr, selector, camera, options, watchedDef, error, warnings);
}

int AimChosenViewpointInPlace(const std::string& path, const CChooseViewpoint& choose, const CCameraTexts& camera,
                              const CAimOptions& options, std::string* error, std::vector<std::string>* warnings) {
    return AimInPlace(path, &choose, std::nullopt, camera, options, std::nullopt, error, warnings);
}
