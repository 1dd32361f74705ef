/*
 * Builds the byte edits that write a viewpoint change into a scene: X3D XML scenes are handled
 * here, and every other encoding by ClassicEdits. A change with a negative node adds a whole new
 * element at the place NewNodesEdit picks. Otherwise each changed field either replaces an
 * attribute's value in place or inserts a new attribute at the node's insert offset.
 */
#include "scene/edit/viewpoint_edits.h"

#include <algorithm>

#include "calc/viewpoint_writer.h"
#include "scene/edit/classic_edits.h"
#include "scene/edit/new_node_place.h"
#include "scene/read/x3d_xml.h"

namespace {

CSceneEdits XmlEdits(const CSceneModel& model, const CViewpointChange& change) {
    CSceneEdits edits;
    if (change.node < 0) {
        CViewpointFields fields = NewViewpointFields(change);
        // The writer places the DEF after whichever element name it writes (Viewpoint or OrthoViewpoint).
        if (!change.def.empty()) fields.defName = change.def;
        std::string element;
        AppendX3dViewpoint(element, fields);
        edits.push_back(NewNodesEdit(model, XmlInCharset(element, model.xmlCharset)));
        return edits;
    }
    const CViewpointNode& node = model.nodes[static_cast<std::size_t>(change.node)];
    for (const CFieldChange& field : change.fields) {
        const CWrittenField& written = node.Field(field.name);
        if (written.present) {
            // A written value keeps its own quote character; one with no quote recorded, and every
            // inserted attribute, uses a single quote.
            edits.push_back(XmlReplaceAttributeEdit(written.valueOffset, written.value.size(), field.text,
                                                    written.quote ? written.quote : '\'', model.xmlCharset));
        } else {
            edits.push_back(XmlInsertAttributeEdit(node.insertOffset, field.name, field.text, '\'', model.xmlCharset));
        }
    }
    // Inserted attributes share one offset: keep their order.
    std::stable_sort(edits.begin(), edits.end(), [](const CSceneEdit& a, const CSceneEdit& b) { return a.offset < b.offset; });
    return edits;
}

}  // namespace

CSceneEdits ViewpointEdits(const CSceneModel& model, const CViewpointChange& change) {
    return model.encoding == CSceneEncoding::kX3dXml ? XmlEdits(model, change) : ClassicEdits(model, change);
}
