/*
 * Makes a camera tour from a keys file and either writes it alone to standard output or adds it to
 * a scene. MakeTour is the common first step: it checks the duration and the name, reads the keys,
 * builds the path's animation and fills the tour's texts. RunTour appends those texts as X3D or
 * VRML to the pending output and flushes it. RunAddTour turns them into nodes, then either edits
 * the scene file in place or streams the scene with the nodes added.
 */
#include "cli/tour_command.h"


#include <cmath>
#include <cstdlib>
#include <memory>

#include "calc/tour_writer.h"
#include "camera/tour_path.h"
#include "camera/tour_text.h"
#include "cli/batch_answers.h"
#include "cli/scene_command.h"
#include "camera/tour_keys.h"
#include "geometry/format_number.h"
#include "scene/edit/nodes_add.h"
#include "scene/edit/replace_file.h"
#include "scene/model/scene_model_load.h"
#include "text/node_name.h"
#include "text/printable.h"

namespace {

// Reads the keys and makes the tour's texts: 0, or the status after the messages.
int MakeTour(const CCliOptions& options, const std::string& keysFile, CTourText& tour) {
    // Ten seconds when --duration is absent; the negated comparison also refuses NaN, and isfinite
    // refuses infinity.
    const double duration = options.duration.value_or(10.0);
    if (!(duration > 0.0) || !std::isfinite(duration)) {
        ErrorMessage("ovix-cli: --duration: expected a positive number of seconds, got '%s'\n",
                     Printable(options.durationText).c_str());
        return 1;
    }
    // The check parses the text that will actually be written, so a duration too small for that
    // text to show it is refused even though the number itself is positive.
    if (const std::string written = CycleIntervalText(duration); !(std::strtod(written.c_str(), nullptr) > 0.0)) {
        ErrorMessage("ovix-cli: --duration: '%s' would be written as %s seconds, which a browser does not play; "
                     "give at least 0.000000001\n", Printable(options.durationText).c_str(), written.c_str());
        return 1;
    }
    tour.name = options.def.value_or("Tour");
    if (const std::string problem = NameProblem(tour.name); !problem.empty()) {
        ErrorMessage("ovix-cli: --def: %s\n", problem.c_str());
        return 1;
    }
    std::vector<CTourKey> keys;
    std::vector<long long> lines;
    // lines receives, for each key, the line of the keys file it came from; the roll warnings
    // below print lines[s] and lines[s + 1] for the segment from key s to key s + 1.
    if (const int status = ReadTourKeys(keysFile, options.strict, keys, lines,
                                        [](const std::string& line) { ErrorMessage("ovix-cli: %s\n", line.c_str()); }); status != 0) return status;

    const CTourPath path(std::move(keys), options.evenTime);
    const CTourAnimation animation =
        BuildTourAnimation(path, options.precise ? std::optional<int>(options.decimals) : std::nullopt);
    if (!IsFinite(animation)) {
        ErrorMessage("ovix-cli: the tour's path cannot be computed: its keys are too far from the origin or from "
                     "each other (beyond about 1e154)\n");
        return 1;
    }
    // A key whose own up lies along its view was warned of already.
    const std::vector<std::size_t> unbound = SegmentsThatLoseTheRoll(path, animation);
    // Every segment is reported before --strict can fail, so one run names them all.
    for (const std::size_t s : unbound) {
        ErrorMessage("ovix-cli: lines %lld to %lld: between these keys the view passes along the up, where "
                     "the camera has no roll to keep%s\n", lines[s], lines[s + 1],
                     options.strict ? "" : "; written all the same");
    }
    // Without --strict the tour is still written, as the warning said.
    if (options.strict && !unbound.empty()) return 1;
    CTourSettings settings;
    settings.name = tour.name;
    settings.duration = duration;
    settings.loop = options.loop;
    settings.bind = options.bind;
    if (options.fieldOfView) settings.fieldOfView = FormatNumber(*options.fieldOfView, options.decimals);
    settings.description = options.description;
    SetTourText(animation, settings, tour);
    return 0;
}

}  // namespace

int RunTour(const CCliOptions& options, COutput& output) {
    CTourText tour;
    // With no input, an empty keys file name goes to ReadTourKeys.
    const int status = MakeTour(options, options.inputs.empty() ? "" : options.inputs[0], tour);
    if (status != 0) return status;
    if (options.x3d) {
        AppendX3dTour(output.pending, tour.fields);
    } else {
        AppendVrmlTour(output.pending, tour.fields);
    }
    // A failed flush is an output fault, hence 2 rather than 1.
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return 0;
}

int RunAddTour(const CCliOptions& options, COutput& output) {
    const std::string& path = *options.scene;
    const std::string shown = Printable(path);
    auto fail = [&](const std::string& reason, int status) {
        ErrorMessage("ovix-cli: %s%s\n", shown.c_str(), reason.c_str());
        return status;
    };
    // The scene's stamp first: it is read after the keys.
    CFileStamp stamp;
    std::string error;
    // Taken before the keys are read, so StreamEditedScene can tell whether the scene changed
    // while the tour was being made; in place, the stamp is not needed.
    if (!options.inPlace && !ReadFileStamp(path, &stamp, &error)) return fail(": " + error, 1);

    CTourText tour;
    if (const int status = MakeTour(options, *options.addTour, tour); status != 0) return status;
    const CNodesToAdd nodes = TourNodes(tour.fields);

    if (options.inPlace) {
        return EditSceneInPlace(options, shown, [&](const CReplaceOptions& replace, std::string* why) {
            return AddNodesToSceneFileInPlace(path, nodes, why, replace);
        });
    }
    CSceneModel model;
    // The names are set on the model before it is loaded, in the same order LoadLocked keeps for
    // watchedDef.
    WatchNames(nodes, model);
    if (LoadScene(path, model, &error) != 0) return fail(error, 1);
    CSceneEdits edits;
    if (PlanAddNodes(model, nodes, &edits, &error) != 0) return fail(": " + error, 1);
    // No lock is held here, so StreamEditedScene takes its own; the read back checks the new nodes
    // against the model just loaded.
    return StreamEditedScene(path, shown, stamp, edits, ReadBackOf(AddNodesEdit(nodes), model), output);
}
