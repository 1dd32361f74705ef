#include "cli/scene_command.h"

#include <cstdio>

#include "text/printable.h"
#include "scene/aim.h"
#include "scene/aim_file.h"
#include "scene/viewpoint_edits.h"
#include "scene/listing.h"
#include "scene/replace_file.h"
#include "scene/rewrite.h"
#include "scene/scene_model_load.h"

namespace {

int Fail(const std::string& file, const std::string& reason, int status) {
    ErrorMessage("ovix-cli: %s%s\n", file.c_str(), reason.c_str());
    return status;
}

int RunRewrite(const CCliOptions& options, const std::string& path, const std::string& shown, COutput& output) {
    const CCameraTexts camera{options.inputs[0], options.inputs[1], options.inputs[2]};
    CAimOptions aim;
    aim.decimals = options.decimals;
    aim.precise = options.precise;
    aim.fieldOfView = options.fieldOfView;
    aim.description = options.description;
    aim.centerOfRotation = options.centerOfRotation;
    aim.ortho = options.ortho;
    if (options.aspect) aim.aspect = *options.aspect;
    aim.nearDistance = options.nearDistance;
    aim.farDistance = options.farDistance;
    aim.viewAll = options.viewAll;
    if (options.def) aim.def = *options.def;
    std::string error;
    if (options.inPlace) {
        const std::optional<std::string> selector =
            options.add ? std::nullopt : std::optional<std::string>(*options.viewpoint);
        const int status = AimSceneFileInPlace(path, selector, camera, aim, options.def, &error);
        return status == 0 ? 0 : Fail(shown, error, status);
    }

    CFileStamp stamp;
    if (!ReadFileStamp(path, &stamp, &error)) return Fail(shown, ": " + error, 1);

    CSceneModel model;
    if (options.def) model.watchedDef = *options.def;
    if (LoadScene(path, model, &error) != 0) return Fail(shown, error, 1);

    CViewpointChange change;
    const int planned = options.add ? PlanAdd(model, camera, aim, &change, &error)
                                    : PlanAim(model, *options.viewpoint, camera, aim, &change, &error);
    if (planned != 0) return Fail(shown, ": " + error, planned);
    const CSceneEdits edits = ViewpointEdits(model, change);

    // Whatever was pending goes first; the scene is streamed straight to standard output.
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    std::unique_ptr<CByteSink> out = MakeFdSink(1);
    const int status = RewriteSceneFile(path, edits, *out, &error);
    if (status == 2) {
        ErrorMessage("ovix-cli: cannot write the output: %s\n", error.c_str());
        return 2;
    }
    if (status != 0) return Fail(shown, ": " + error, status);
    CFileStamp after;
    if (!ReadFileStamp(path, &after, &error) || !(after == stamp)) {
        return Fail(shown, ": the file changed while it was read; what was written is not to be trusted", 1);
    }
    return 0;
}

}  // namespace

int RunScene(const CCliOptions& options, COutput& output) {
    const std::string& path = *options.scene;
    const std::string shown = Printable(path);
    if (options.viewpoint || options.add) return RunRewrite(options, path, shown, output);

    CSceneModel model;
    std::string error;
    if (LoadScene(path, model, &error) != 0) return Fail(shown, error, 1);
    CListingOptions listing;
    listing.json = options.json;
    if (options.precise) listing.decimals = options.decimals;
    AppendListing(model, listing, output.pending);
    if (model.places.empty() && !options.json) {
        ErrorMessage("ovix-cli: %s: no Viewpoint in this scene\n", shown.c_str());
    }
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return 0;
}
