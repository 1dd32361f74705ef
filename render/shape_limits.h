// Coin trusts the indices of a shape: a colorIndex past the colours given reads past the end of
// an array and crashes. Before a scene is drawn, each indexed shape's indices are checked
// against the data they index; what does not fit is left out (the colours, or the shape), and
// the triangles of the whole scene are bounded. Each thing left out is named in one line.
#pragma once

#include <string>
#include <vector>

class SoNode;

// file: the scene's name, for the lines.
std::vector<std::string> BoundShapes(SoNode* root, const std::string& file, long long maxTriangles = 10'000'000);
