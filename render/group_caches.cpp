/*
 * Switches render caching off below root by walking the node graph with an explicit stack and a
 * set of nodes already handled; each VRML group and separator met is set to OFF, root excepted.
 */
#include "render/group_caches.h"

#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>

#include <unordered_set>
#include <vector>

void DropInnerRenderCaches(SoNode* root) {
    // A stack, not recursion: nesting is bounded only by the reader's own limit.
    std::vector<SoNode*> stack{root};
    std::unordered_set<SoNode*> seen;
    while (!stack.empty()) {
        SoNode* node = stack.back();
        stack.pop_back();
        // A null child is skipped, and the seen set keeps a node used through several parents from
        // being handled, and its children pushed, a second time.
        if (node == nullptr || !seen.insert(node).second) continue;
        // Root keeps whatever caching it has.
        if (node != root) {
            if (node->isOfType(SoVRMLGroup::getClassTypeId())) {
                static_cast<SoVRMLGroup*>(node)->renderCaching = SoVRMLGroup::OFF;
            } else if (node->isOfType(SoSeparator::getClassTypeId())) {
                static_cast<SoSeparator*>(node)->renderCaching = SoSeparator::OFF;
            }
        }
        if (SoChildList* children = node->getChildren()) {
            for (int i = 0; i < children->getLength(); ++i) stack.push_back((*children)[i]);
        }
    }
}
