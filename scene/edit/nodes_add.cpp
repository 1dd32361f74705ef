/*
 * Adds caller-made nodes to a scene. WatchNames marks their DEF names for the load. PlanAddNodes
 * refuses a name already seen or a scene with no place, then makes one insertion. AddNodesEdit
 * bundles prepare, plan and a read-back check into a CSceneFileEdit whose lambdas hold nodes by
 * reference, and the in-place entry hands that to EditSceneFileInPlace.
 */
#include "scene/edit/nodes_add.h"

#include "scene/edit/aim_file.h"
#include "scene/edit/new_node_place.h"

void WatchNames(const CNodesToAdd& nodes, CSceneModel& model) {
    if (nodes.names.empty()) return;
    // The first name goes to watchedDef, which the read-back check later reads; the rest go to
    // moreWatchedDefs.
    model.watchedDef = nodes.names.front();
    model.moreWatchedDefs.assign(nodes.names.begin() + 1, nodes.names.end());
}

CNodesToAdd TourNodes(const CTourFields& tour) {
    CNodesToAdd nodes;
    // tour is captured by reference, so it must outlive the returned nodes.
    nodes.text = [&tour](bool x3d, std::string_view eol) {
        std::string text;
        if (x3d) {
            AppendX3dTour(text, tour, eol);
        } else {
            AppendVrmlTour(text, tour, eol);
        }
        return text;
    };
    // Without a DEF name the nodes are Tour, TourClock, TourPosition and TourOrientation.
    const std::string name(tour.viewpoint.defName.value_or("Tour"));
    nodes.names = {name, name + "Clock", name + "Position", name + "Orientation"};
    nodes.first = tour.bind;
    return nodes;
}

int PlanAddNodes(const CSceneModel& model, const CNodesToAdd& nodes, CSceneEdits* edits, std::string* error) {
    // A clash with the first name is reported before any other; moreWatchedDefSeen names the later
    // one seen, and is empty when none was.
    const std::string seen = model.watchedDefSeen ? model.watchedDef : model.moreWatchedDefSeen;
    if (!seen.empty()) {
        *error = "the scene already has a node named " + seen;
        return 1;
    }
    if (!HasPlaceForNewNodes(model, error)) return 1;
    std::string text = nodes.text(model.encoding == CSceneEncoding::kX3dXml, model.lineEnding);
    // They go where a new Viewpoint's line goes, which places the line ending itself.
    if (text.ends_with(model.lineEnding)) text.resize(text.size() - model.lineEnding.size());
    edits->assign(1, nodes.first ? FirstNodesEdit(model, text) : NewNodesEdit(model, text));
    return 0;
}

CSceneFileEdit AddNodesEdit(const CNodesToAdd& nodes) {
    CSceneFileEdit edit;
    edit.prepare = [&nodes](CSceneModel& model) { WatchNames(nodes, model); };
    edit.plan = [&nodes](const CSceneModel& model, CSceneEdits* edits, std::string* reason) {
        if (nodes.stillAsShown && !nodes.stillAsShown(reason)) return 1;
        return PlanAddNodes(model, nodes, edits, reason);
    };
    // The read-back must list exactly one more Viewpoint than the scene did.
    edit.addedPlaces = 1;
    edit.check = [&nodes](const CSceneModel& check, std::string* why) {
        // Only the first name is looked for on read-back, and an empty name list passes.
        if (nodes.names.empty() || check.watchedDefSeen) return true;
        *why = "it has no node named " + nodes.names.front();
        return false;
    };
    return edit;
}

int AddNodesToSceneFileInPlace(const std::string& path, const CNodesToAdd& nodes, std::string* error,
                               const CReplaceOptions& replace) {
    return EditSceneFileInPlace(path, AddNodesEdit(nodes), error, replace);
}
