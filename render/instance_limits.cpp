#include "render/instance_limits.h"

#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/fields/SoMFNode.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Drawings counted past this are all "too many": sums never overflow.
constexpr long long kSaturated = 1LL << 62;

long long Add(long long a, long long b) { return std::min(kSaturated, a + b); }

struct CGraph {
    std::vector<SoNode*> order;                           // parents before children
    std::map<SoNode*, std::vector<SoNode*>> children;     // as drawn, a USE twice listed twice
};

std::vector<SoNode*> ChildrenOf(SoNode* node) {
    std::vector<SoNode*> out;
    const SoChildList* list = node->getChildren();
    if (list == nullptr) return out;
    for (int i = 0; i < list->getLength(); ++i) {
        if ((*list)[i] != nullptr) out.push_back((*list)[i]);
    }
    return out;
}

// A depth-first walk over the distinct nodes; its reversed postorder puts each parent before
// its children. Children are taken last to first, so that earlier siblings come first.
CGraph Graph(SoNode* root) {
    CGraph graph;
    std::map<SoNode*, bool> seen;
    std::vector<std::pair<SoNode*, std::size_t>> stack;  // node, how many of its children are done
    seen[root] = true;
    graph.children[root] = ChildrenOf(root);
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto& [node, done] = stack.back();
        const std::vector<SoNode*>& kids = graph.children[node];
        if (done == kids.size()) {
            graph.order.push_back(node);
            stack.pop_back();
            continue;
        }
        SoNode* child = kids[kids.size() - 1 - done];
        ++done;
        if (seen[child]) continue;
        seen[child] = true;
        graph.children[child] = ChildrenOf(child);
        stack.emplace_back(child, 0);
    }
    std::reverse(graph.order.begin(), graph.order.end());
    return graph;
}

// Takes child out of parent, wherever it holds it: a node field (VRML's children, a Shape's
// geometry), an Inline's file, or an Inventor group's list.
void TakeOut(SoNode* parent, SoNode* child) {
    bool found = false;
    SoFieldList fields;
    parent->getFields(fields);
    for (int f = 0; f < fields.getLength(); ++f) {
        SoField* field = fields[f];
        if (field->isOfType(SoMFNode::getClassTypeId())) {
            auto* many = static_cast<SoMFNode*>(field);
            for (int i = many->getNum() - 1; i >= 0; --i) {
                if ((*many)[i] == child) {
                    many->deleteValues(i, 1);
                    found = true;
                }
            }
        } else if (field->isOfType(SoSFNode::getClassTypeId())) {
            auto* one = static_cast<SoSFNode*>(field);
            if (one->getValue() == child) {
                one->setValue(nullptr);
                found = true;
            }
        }
    }
    if (found) return;
    if (parent->isOfType(SoVRMLInline::getClassTypeId())) {
        static_cast<SoVRMLInline*>(parent)->setChildData(nullptr);
    } else if (parent->isOfType(SoGroup::getClassTypeId())) {
        auto* group = static_cast<SoGroup*>(parent);
        for (int i = group->getNumChildren() - 1; i >= 0; --i) {
            if (group->getChild(i) == child) group->removeChild(i);
        }
    }
}

}  // namespace

std::vector<std::string> BoundInstances(SoNode* root, const std::string& file, long long maxDrawn) {
    if (root == nullptr) return {};
    root->ref();
    const CGraph graph = Graph(root);
    // Drawings of each node, from its kept parents, each counted once it is reached: in this
    // order every parent's count is final before its children's.
    std::map<SoNode*, long long> drawn;
    std::map<SoNode*, std::vector<SoNode*>> parents;
    drawn[root] = 1;
    long long total = 0;
    std::vector<SoNode*> cut;
    for (SoNode* node : graph.order) {
        const long long times = drawn[node];
        if (times == 0) continue;  // reached only through nodes left out
        if (Add(total, times) > maxDrawn) {
            cut.push_back(node);
            continue;
        }
        total += times;
        for (SoNode* child : graph.children.at(node)) {
            drawn[child] = Add(drawn[child], times);
            parents[child].push_back(node);
        }
    }
    for (SoNode* node : cut) {
        std::vector<SoNode*>& from = parents[node];
        std::sort(from.begin(), from.end());
        from.erase(std::unique(from.begin(), from.end()), from.end());
        for (SoNode* parent : from) TakeOut(parent, node);
    }
    root->unrefNoDelete();
    if (cut.empty()) return {};
    return {file + ": more than " + std::to_string(maxDrawn) +
            " nodes drawn, counting each DEF drawn again by USE; the nodes past them are left out"};
}

std::map<SoNode*, long long> DrawingsOf(SoNode* root) {
    std::map<SoNode*, long long> drawn;
    if (root == nullptr) return drawn;
    root->ref();
    const CGraph graph = Graph(root);
    drawn[root] = 1;
    for (SoNode* node : graph.order) {
        for (SoNode* child : graph.children.at(node)) drawn[child] = Add(drawn[child], drawn[node]);
    }
    root->unrefNoDelete();
    return drawn;
}
