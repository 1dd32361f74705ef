#include "cli/scene_command.h"

#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "cli/camera_check.h"
#include "cli/signal_watch.h"
#include "cli/tour_command.h"
#include "text/printable.h"
#include "scene/edit/aim.h"
#include "scene/edit/aim_file.h"
#include "scene/edit/aim_inlined.h"
#include "scene/read/inline_files.h"
#include "scene/model/viewpoint_world.h"
#include "scene/edit/viewpoint_edits.h"
#include "scene/model/listing.h"
#include "scene/model/viewpoint_pick.h"
#include "scene/edit/replace_file.h"
#include "scene/edit/rewrite.h"
#include "scene/edit/file_lock.h"
#include "scene/read/utf16.h"
#include "scene/model/scene_model_load.h"

namespace {

int Fail(const std::string& file, const std::string& reason, int status) {
    ErrorMessage("ovix-cli: %s%s\n", file.c_str(), reason.c_str());
    return status;
}

// The name of the file at the end of path.
std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return Printable(slash == std::string::npos ? path : path.substr(slash + 1));
}

void ShowNotes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) ErrorMessage("ovix-cli: %s\n", Printable(note).c_str());
}

// A scene to be written to standard output: locked before its first read, its stamp taken and
// loaded from the locked file, which the read back and the output read again: one open.
struct CLockedScene {
    CFileLock lock;
    CFileStamp stamp;
    CSceneModel model;
};

// 0, or the status after the failure was said.
int LoadLocked(const CCliOptions& options, const std::string& path, const std::string& shown, CLockedScene* scene) {
    std::string error;
    const int locked = scene->lock.Lock(path, &error, [] { return StopSignal() != 0; });
    if (locked == CFileLock::kStopped || StopSignal() != 0) return 1;
    if (options.def) scene->model.watchedDef = *options.def;
    if (locked != 0) {
        // A file that cannot be opened is said as a listing says it.
        CSceneModel probe;
        std::string why;
        if (LoadScene(path, probe, &why) != 0) return Fail(shown, why, 1);
        return Fail(shown, ": " + error, 1);
    }
    if (!ReadFileStamp(scene->lock.Fd(), &scene->stamp, &error)) return Fail(shown, ": " + error, 1);
    std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(scene->lock.Fd(), &error);
    if (!source) return Fail(shown, ": " + error, 1);
    if (LoadScene(std::move(source), scene->model, &error, path) != 0) return Fail(shown, error, 1);
    return 0;
}

int RunRewrite(const CCliOptions& options, const std::string& path, const std::string& shown, COutput& output,
               const CCameraTexts& camera, const std::string& selector, CLockedScene* loaded = nullptr);

// A Viewpoint of a file an Inline brings in: the camera taken into that file's world, and that
// file rewritten, as the scene's own would be. Refused when the file is inlined more than once:
// its Viewpoint would move in every place at once.
int RunInlinedRewrite(const CCliOptions& options, const CSceneModel& model, const CInlineTarget& target,
                      const std::string& shown, COutput& output) {
    const CCameraTexts camera{options.inputs[0], options.inputs[1], options.inputs[2]};
    CInlinedAim aim;
    std::string error;
    if (PlanInlinedAim(model, target, camera, *options.viewpoint, &aim, &error) != 0) {
        return Fail(shown, ": " + error, 1);
    }
    const std::string file = Printable(aim.file);
    if (!options.inPlace) {
        ErrorMessage("ovix-cli: Viewpoint %s is in %s: that file follows\n", Printable(*options.viewpoint).c_str(),
                     file.c_str());
    }
    const int status = RunRewrite(options, aim.file, file, output, aim.local, target.local);
    if (status == 0 && options.inPlace) {
        ErrorMessage("ovix-cli: Viewpoint %s is in %s: changed that file\n", Printable(*options.viewpoint).c_str(),
                     file.c_str());
    }
    return status;
}

int RunRewrite(const CCliOptions& options, const std::string& path, const std::string& shown, COutput& output,
               const CCameraTexts& camera, const std::string& selector, CLockedScene* loaded) {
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
        const std::optional<std::string> which = options.add ? std::nullopt : std::optional<std::string>(selector);
        return EditSceneInPlace(options, shown, [&](const CReplaceOptions& replace, std::string* why) {
            return AimSceneFileInPlace(path, which, camera, aim, options.def, why, replace);
        });
    }

    CLockedScene own;
    if (!loaded) {
        if (const int status = LoadLocked(options, path, shown, &own); status != 0) return status;
        loaded = &own;
    }
    const CSceneModel& model = loaded->model;

    CViewpointChange change;
    const int planned = options.add ? PlanAdd(model, camera, aim, &change, &error)
                                    : PlanAim(model, selector, camera, aim, &change, &error);
    if (planned != 0) return Fail(shown, ": " + error, planned);
    for (const std::string& warning : change.warnings) Fail(shown, ": " + warning, 0);
    CReadBack readBack;
    readBack.prepare = [&options](CSceneModel& check) {
        if (options.def) check.watchedDef = *options.def;
    };
    readBack.places = model.places.size() + (options.add ? 1 : 0);
    return StreamEditedScene(path, shown, loaded->stamp, ViewpointEdits(model, change), readBack, output,
                             &loaded->lock);
}

}  // namespace

int EditSceneInPlace(const CCliOptions& options, const std::string& shown,
                     const std::function<int(const CReplaceOptions&, std::string*)>& edit) {
    CSignalWatch watch;
    std::vector<std::string> warnings;
    CReplaceOptions replace;
    replace.breakLinks = options.breakLinks;
    replace.watch = &watch;
    replace.warnings = &warnings;
    std::string error;
    const int status = edit(replace, &error);
    for (const std::string& warning : warnings) ErrorMessage("ovix-cli: %s: %s\n", shown.c_str(), warning.c_str());
    if (status == kReplaceStopped) {
        return Fail(shown, ": stopped by a signal before the file was replaced; it was left as it is", 1);
    }
    return status == 0 ? 0 : Fail(shown, error, status);
}

int StreamEditedScene(const std::string& path, const std::string& shown, const CFileStamp& stamp,
                      const CSceneEdits& edits, const CReadBack& readBack, COutput& output, const CFileLock* held) {
    std::string error;
    // Held from here to the last byte out: a writer that takes the lock waits, and the bytes
    // read back are the bytes that go out.
    CFileLock own;
    const CFileLock* lock = held;
    if (!lock) {
        const int locked = own.Lock(path, &error, [] { return StopSignal() != 0; });
        if (locked == CFileLock::kStopped || StopSignal() != 0) return 1;
        if (locked != 0) return Fail(shown, ": " + error + "; nothing was written", 1);
        lock = &own;
    }
    const auto incomplete = [&](const std::string& why) { return Fail(shown, ": " + why + "; nothing was written", 1); };
    const auto unchanged = [&] {
        CFileStamp now;
        return ReadFileStamp(lock->Fd(), &now, &error) && now == stamp;
    };
    if (!unchanged()) return incomplete("the file changed while it was read");

    // Compressed bytes would only garble a terminal, as gzip says.
    std::unique_ptr<CByteSource> source = OpenByteSourceOnFd(lock->Fd(), &error);
    if (!source) return incomplete(error);
    if (source->IsGzip() && ::isatty(STDOUT_FILENO)) {
        return Fail(shown, ": compressed data not written to a terminal", 1);
    }

    // Whatever was pending goes first.
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    // Read back as --in-place reads its new file, before a byte of it goes out: the file's own
    // bytes with the edits in their places, never a copy of the whole.
    std::string why;
    source = MakeEditedSource(MakeUtf16DecodingSource(
                                  MakeStoppableSource(std::move(source), [] { return StopSignal() != 0; })),
                              edits);
    if (!ReadsBack(std::move(source), BaseNameOf(path), readBack, &why, path)) {
        if (StopSignal() != 0) return 1;
        if (!unchanged()) return incomplete("the file changed while it was read");
        return Fail(shown, ": the rewrite did not read back right, nothing was written: " + why, 2);
    }
    if (!unchanged()) return incomplete("the file changed while it was read");

    // The same bytes again, as far as the stamp's size: what another program appends meanwhile
    // is not this scene.
    source = OpenByteSourceOnFdPrefix(lock->Fd(), static_cast<std::uint64_t>(stamp.size), &error);
    if (!source) return incomplete(error);
    const std::unique_ptr<CByteSink> out = MakeFdSink(STDOUT_FILENO);
    const int status = RewriteScene(std::move(source), edits, *out, &error, [] { return StopSignal() != 0; });
    if (StopSignal() != 0) return 1;
    if (status == 2) {
        ErrorMessage("ovix-cli: cannot write the output: %s\n", error.c_str());
        return 2;
    }
    if (status != 0) return Fail(shown, ": " + error + "; what was written is not the whole scene", 1);
    return 0;
}

int RunScene(const CCliOptions& options, COutput& output) {
    const std::string& path = *options.scene;
    const std::string shown = Printable(path);
    if (options.viewpoint || options.add) {
        // The camera is read as every camera of ovix-cli is; a camera that failed changes nothing.
        const CCameraCheck check = CheckCamera(options.inputs[0], options.inputs[1], options.inputs[2],
                                               options.decimals, options.precise, options.strict);
        ReportCamera(check, options.verbose, shown + ": ");
        if (!check.notes.errors.empty()) return 1;
    }
    std::vector<std::string> notes;
    // Written to standard output, the scene read here is the one rewritten.
    CLockedScene locked;
    const bool toOutput = (options.viewpoint || options.add) && !options.inPlace;
    if (toOutput) {
        if (const int status = LoadLocked(options, path, shown, &locked); status != 0) return status;
    }
    if (options.viewpoint) {
        // A selector may name a Viewpoint of an inlined file.
        CSceneModel model;
        std::string error;
        if (toOutput) {
            model = locked.model;
        } else if (LoadScene(path, model, &error) != 0) {
            return Fail(shown, error, 1);
        }
        model.path = path;
        FollowInlines(model, &notes);
        CInlineTarget target;
        const int found = ResolveInlineSelector(model, *options.viewpoint, &target, &error);
        if (found == 1) return Fail(shown, ": " + error, 1);
        if (found == 0) return RunInlinedRewrite(options, model, target, shown, output);
        // A number past the file's own Viewpoints, where its Inlines have some: say how those are named.
        const std::string& selector = *options.viewpoint;
        const bool number = !selector.empty() && selector.size() < 10 &&
                            selector.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t own = model.places.size();
        if (number && (std::stoul(selector) < 1 || std::stoul(selector) > own)) {
            if (const std::string hint = InlinedViewpointsHint(model); !hint.empty()) {
                return Fail(shown, ": there is no Viewpoint " + selector + " (the scene lists " + std::to_string(own) +
                                       ")" + hint, 1);
            }
        }
    }
    if (options.viewpoint || options.add) {
        const CCameraTexts camera{options.inputs[0], options.inputs[1], options.inputs[2]};
        return RunRewrite(options, path, shown, output, camera, options.viewpoint.value_or(""),
                          toOutput ? &locked : nullptr);
    }
    if (options.addTour) return RunAddTour(options, output);

    CSceneModel model;
    std::string error;
    if (LoadScene(path, model, &error) != 0) return Fail(shown, error, 1);
    FollowInlines(model, &notes);
    ShowNotes(notes);
    CListingOptions listing;
    listing.json = options.json;
    if (options.precise) listing.decimals = options.decimals;
    AppendListing(model, listing, output.pending);
    if (output.pending.empty() && !options.json) {
        ErrorMessage("ovix-cli: %s: no Viewpoint in this scene\n", shown.c_str());
    }
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return 0;
}
