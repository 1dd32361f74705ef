/*
 * Finds where new nodes go in a scene's bytes: after the end of its last top-level node, else at
 * the scene's start. The model's line ending goes on whichever side keeps them on a line of their
 * own.
 */
#include "scene/edit/new_node_place.h"

bool HasPlaceForNewNodes(const CSceneModel& model, std::string* error) {
    // Refused only when there is neither a top-level node nor a known scene start.
    if (model.lastTopLevelNode < 0 && !model.sceneStartKnown) {
        *error = "the scene has no place for a new Viewpoint (no Scene element, or an empty one: <Scene/>)";
        return false;
    }
    return true;
}

CSceneEdit NewNodesEdit(const CSceneModel& model, const std::string& text) {
    if (model.lastTopLevelNode < 0) return FirstNodesEdit(model, text);
    CSceneEdit edit;
    edit.offset = model.nodes[static_cast<std::size_t>(model.lastTopLevelNode)].endOffset;
    edit.text = model.lineEnding + text;
    return edit;
}

CSceneEdit FirstNodesEdit(const CSceneModel& model, const std::string& text) {
    CSceneEdit edit;
    edit.offset = model.sceneStartOffset;
    const bool x3d = model.encoding == CSceneEncoding::kX3dXml;
    // A classic scene starting at a line start gets text, then the ending, so the old first line
    // stays on its own. Otherwise, and always for X3D, the ending goes first.
    edit.text = !x3d && model.sceneStartAtLineStart ? text + model.lineEnding : model.lineEnding + text;
    return edit;
}
