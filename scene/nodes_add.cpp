/*
 * Adds a block of new top-level nodes to a scene file. PlanAddNodes works out a single edit,
 * placed after the last top-level node or at the Scene's start when there is none.
 * AddNodesToSceneFileInPlace locks the file, stamps it, loads it, plans the edit, and rewrites the
 * file through a check that reloads the result. WatchNames must run on a model before LoadScene,
 * so that the load reports whether the new DEF names already appear. Both the refusal of
 * duplicates and the check on the rewritten file rest on those flags.
 */
#include "scene/nodes_add.h"

#include "scene/file_lock.h"

#include "scene/replace_file.h"
#include "scene/scene_model_load.h"

// The first name goes to watchedDef and the others to moreWatchedDefs; with no names the model is
// left as it was.
void WatchNames(const CNodesToAdd& nodes, CSceneModel& model) {
    if (nodes.names.empty()) return;
    model.watchedDef = nodes.names.front();
    model.moreWatchedDefs.assign(nodes.names.begin() + 1, nodes.names.end());
}

int PlanAddNodes(const CSceneModel& model, const CNodesToAdd& nodes, CSceneEdits* edits, std::string* error) {
    // watchedDefSeen is a flag, while moreWatchedDefSeen holds the name found, so seen is empty
    // only when none of the names is already in the file.
    const std::string seen = model.watchedDefSeen ? model.watchedDef : model.moreWatchedDefSeen;
    if (!seen.empty()) {
        *error = "the scene already has a node named " + seen;
        return 1;
    }
    if (model.lastTopLevelNode < 0 && !model.sceneStartKnown) {
        *error = "the scene has no place for a new Viewpoint (no Scene element, or an empty one: <Scene/>)";
        return 1;
    }
    const bool x3d = model.encoding == CSceneEncoding::kX3dXml;
    std::string text = nodes.text(x3d, model.lineEnding);
    // The lines go where a new Viewpoint's line goes: the line ending moves to whichever side
    // keeps them on lines of their own.
    if (text.ends_with(model.lineEnding)) text.resize(text.size() - model.lineEnding.size());
    CSceneEdit edit;
    // After the last top-level node, the block starts on a new line.
    if (model.lastTopLevelNode >= 0) {
        edit.offset = model.nodes[static_cast<std::size_t>(model.lastTopLevelNode)].endOffset;
        edit.text = model.lineEnding + text;
    } else {
        edit.offset = model.sceneStartOffset;
        // In the classic encoding, with the Scene's start at a line start, the block goes first
        // and the line ending follows it. In every other case the line ending goes first.
        edit.text = !x3d && model.sceneStartAtLineStart ? text + model.lineEnding : model.lineEnding + text;
    }
    edits->assign(1, std::move(edit));
    return 0;
}

int AddNodesToSceneFileInPlace(const std::string& path, const CNodesToAdd& nodes, std::string* error,
                               const CReplaceOptions& replace) {
    auto fail = [&](const std::string& reason, int status) {
        *error = ": " + reason;
        return status;
    };
    CReplaceWatch* watch = replace.watch;
    // Held from the first read to the rename, as for an aimed Viewpoint.
    CFileLock lock;
    std::string reason;
    const int locked = lock.Lock(path, &reason, [watch] { return watch && watch->StopRequested(); });
    if (locked == CFileLock::kStopped) return kReplaceStopped;
    if (locked != 0) return fail(reason, locked);
    // Taken before the first read, so that a change by someone else meanwhile is not overwritten.
    CFileStamp stamp;
    if (!ReadFileStamp(path, &stamp, &reason)) return fail(reason, 1);
    CSceneModel model;
    WatchNames(nodes, model);
    if (LoadScene(path, model, error) != 0) return 1;
    CSceneEdits edits;
    if (PlanAddNodes(model, nodes, &edits, &reason) != 0) return fail(reason, 1);

    // The check expects exactly one more place than the loaded file has: the one new Viewpoint.
    const std::size_t expectedPlaces = model.places.size() + 1;
    const CVerifyFile verify = [&](const std::string& tmpPath, std::string* why) {
        CSceneModel check;
        WatchNames(nodes, check);
        if (LoadScene(tmpPath, check, why) != 0) {
            *why = "it" + *why;
            return false;
        }
        if (check.places.size() != expectedPlaces) {
            *why = "it lists " + std::to_string(check.places.size()) + " Viewpoints instead of " +
                   std::to_string(expectedPlaces);
            return false;
        }
        if (!nodes.names.empty() && !check.watchedDefSeen) {
            *why = "it has no node named " + nodes.names.front();
            return false;
        }
        return true;
    };
    // The rewrite gets the stamp taken before loading and the lock already held, rather than
    // taking its own.
    CReplaceOptions withLock = replace;
    withLock.expected = &stamp;
    withLock.lock = &lock;
    const int status = RewriteFileInPlace(path, edits, verify, &reason, withLock);
    // A stop is returned as it is, with no reason; any other failure puts its reason in *error.
    if (status != 0) return status == kReplaceStopped ? status : fail(reason, status);
    return 0;
}
