/*
 * Turns one Viewpoint change into byte edits of a classic-encoded scene. A negative node index
 * means a new node, which becomes one inserted line. Otherwise each field replaces its written
 * value in place, or, if absent, joins a single insertion at the node's insert offset.
 */
#include "scene/edit/classic_edits.h"

#include <algorithm>

#include "calc/viewpoint_writer.h"
#include "scene/edit/new_node_place.h"

namespace {

// String fields are quoted and escaped, and other values are written as given.
std::string ValueText(const CFieldChange& field) {
    return field.isString ? ClassicString(field.text) : field.text;
}

}  // namespace

std::string ClassicString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

CSceneEdits ClassicEdits(const CSceneModel& model, const CViewpointChange& change) {
    CSceneEdits edits;
    if (change.node < 0) {
        // The calculator's own line, with the DEF name before it.
        const CViewpointFields fields = NewViewpointFields(change);
        std::string node = change.def.empty() ? "" : "DEF " + change.def + " ";
        AppendVrmlViewpoint(node, fields);
        edits.push_back(NewNodesEdit(model, node));
        return edits;
    }

    // change.node must index model.nodes, and it is not checked here.
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(change.node)];
    std::string inserted;
    for (const CFieldChange& field : change.fields) {
        const CWrittenField& written = node.Field(field.name);
        if (written.present) {
            // Only the old value's bytes are replaced, so what surrounds it stays as written.
            edits.push_back({written.valueOffset, written.value.size(), ValueText(field)});
        } else {
            inserted += " " + field.name + " " + ValueText(field);
        }
    }
    if (!inserted.empty()) {
        // A space before what follows the brace only where nothing separates them: "{}" or
        // "{position".
        const bool touching = node.firstFieldOffset == node.insertOffset ||
                              (node.firstFieldOffset == UINT64_MAX && node.endOffset == node.insertOffset + 1);
        edits.push_back({node.insertOffset, 0, touching ? inserted + " " : inserted});
    }
    // Sorted by offset: the insertion at the brace may lie before replacements pushed earlier.
    std::sort(edits.begin(), edits.end(), [](const CSceneEdit& a, const CSceneEdit& b) { return a.offset < b.offset; });
    return edits;
}
