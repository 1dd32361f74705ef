#pragma once
// The node a search action found, and whether it was found inside a file an Inline reads.
// A path Coin's search returns is cut, for SoPath's own getters, at the last node that keeps
// its children hidden: for a node inside an Inline, SoPath::getTail() is the Inline itself.

#include <Inventor/SoFullPath.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>

inline SoNode* FoundNode(const SoPath* path) { return static_cast<const SoFullPath*>(path)->getTail(); }

// The node above the found one, in the file that holds it; nullptr at the top.
inline SoNode* FoundParent(const SoPath* path) {
    const auto* full = static_cast<const SoFullPath*>(path);
    return full->getLength() > 1 ? full->getNodeFromTail(1) : nullptr;
}

inline bool FoundInsideInline(const SoPath* path) {
    const auto* full = static_cast<const SoFullPath*>(path);
    for (int i = 0; i + 1 < full->getLength(); ++i) {
        if (full->getNode(i)->isOfType(SoVRMLInline::getClassTypeId())) return true;
    }
    return false;
}
