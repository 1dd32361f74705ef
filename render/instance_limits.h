// A node used again through DEF/USE is drawn once for each way down to it, so a few lines of a
// scene (a Group that USEs the one before it ten times, ten levels deep) stand for 10^10
// drawings. Every walk of Coin's (a search, a bounding box, a frame) takes them all, and would
// not end. The drawings are counted here on the graph of distinct nodes, never along the
// paths, and the nodes past the bound are left out, with one line naming it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/vrml97/proto_expansion.h"  // kMaxDrawnNodes, which PROTO bodies count towards too

class SoNode;

// The nodes in the scene's order (a parent before its children, earlier siblings first) are
// kept while the drawings of all kept so far stay within maxDrawn; a node that would pass it
// is taken out of every parent it has. file: the scene's name, for the line.
std::vector<std::string> BoundInstances(SoNode* root, const std::string& file, long long maxDrawn = kMaxDrawnNodes);

// How many times each distinct node under root (and root) is drawn, counted the same way.
std::map<SoNode*, long long> DrawingsOf(SoNode* root);
