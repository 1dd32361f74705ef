// Coin lights a shape at its corners and blends the colours between them; browsers light every
// pixel with the normal blended there. The two agree while a face's corners share its normal, but
// where a creaseAngle smooths the normals across a large face's edges, the corners' normals lean
// away from the face and the blend darkens all of it. Such faces are cut into smaller ones whose
// corners carry the normal a browser uses at that point, so that corner lighting comes close to
// lighting every pixel.
#pragma once

class SoNode;

// Refines, in place, each untextured IndexedFaceSet and Extrusion whose normals Coin makes with
// a creaseAngle (and whose colours are not per vertex) where its face corners' normals differ,
// adding at most maxTriangles in all.
void RefineSmoothShading(SoNode* root, long long maxTriangles = 2'000'000);
