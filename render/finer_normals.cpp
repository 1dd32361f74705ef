#include "render/finer_normals.h"

#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLExtrusion.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLNormal.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoCallbackAction.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

// Corners' normals further apart than this are blended visibly differently at the corners and
// at a pixel; each cut halves what is left of it.
constexpr float kStepRadians = 0.14f;  // 8 degrees
constexpr int kMaxCuts = 8;            // a face becomes at most 64
// A geometry of more triangles than this has faces about a pixel each in any picture of ours, so
// that lighting its corners is lighting every pixel already: it is left as it is, and its
// triangles are not even kept (a 200,000-triangle mesh would otherwise be drawn from 2 million).
constexpr std::size_t kFineMesh = 100'000;

struct CCorner {
    SbVec3f point, normal;
};
struct CTriangle {
    CCorner corner[3];
};

struct CCollected {
    std::map<SoNode*, std::vector<CTriangle>> triangles;  // each geometry's, from its first drawing
    std::set<SoNode*> done;
    SoNode* current = nullptr;  // the geometry being collected now
    // The shapes drawn, each once: collected on the same walk, since a search for every path to
    // each of half a million shapes takes longer to tear down than to draw them.
    std::vector<SoVRMLShape*> shapes;
    std::set<SoVRMLShape*> shapesSeen;
};

SoCallbackAction::Response ShapeSeen(void* data, SoCallbackAction*, const SoNode* node) {
    auto* collected = static_cast<CCollected*>(data);
    auto* shape = static_cast<SoVRMLShape*>(const_cast<SoNode*>(node));
    if (collected->shapesSeen.insert(shape).second) collected->shapes.push_back(shape);
    return SoCallbackAction::CONTINUE;
}

// The shapes whose normals Coin makes smooth, and whose colours are not per vertex.
bool Smoothed(SoNode* node) {
    if (node->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) {
        auto* faces = static_cast<SoVRMLIndexedFaceSet*>(node);
        return faces->creaseAngle.getValue() > 0 && faces->normal.getValue() == nullptr &&
               faces->color.getValue() == nullptr;
    }
    if (node->isOfType(SoVRMLExtrusion::getClassTypeId())) {
        return static_cast<SoVRMLExtrusion*>(node)->creaseAngle.getValue() > 0;
    }
    return false;
}

SoCallbackAction::Response Before(void* data, SoCallbackAction*, const SoNode* node) {
    auto* collected = static_cast<CCollected*>(data);
    auto* geometry = const_cast<SoNode*>(node);
    collected->current = Smoothed(geometry) && collected->done.insert(geometry).second ? geometry : nullptr;
    return SoCallbackAction::CONTINUE;
}

void Triangle(void* data, SoCallbackAction*, const SoPrimitiveVertex* a, const SoPrimitiveVertex* b,
              const SoPrimitiveVertex* c) {
    auto* collected = static_cast<CCollected*>(data);
    if (collected->current == nullptr) return;
    CTriangle triangle;
    const SoPrimitiveVertex* corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) triangle.corner[i] = {corners[i]->getPoint(), corners[i]->getNormal()};
    std::vector<CTriangle>& triangles = collected->triangles[collected->current];
    if (triangles.size() <= kFineMesh) triangles.push_back(triangle);
}

// How many times each edge of the triangle is cut: enough that neighbouring corners' normals
// are at most a step apart; 1 when its corners share a normal.
int Cuts(const CTriangle& t) {
    float widest = 0;
    for (int i = 0; i < 3; ++i) {
        SbVec3f n = t.corner[i].normal, m = t.corner[(i + 1) % 3].normal;
        n.normalize();
        m.normalize();
        widest = std::max(widest, std::acos(std::clamp(n.dot(m), -1.0f, 1.0f)));
    }
    return std::clamp(static_cast<int>(std::ceil(widest / kStepRadians)), 1, kMaxCuts);
}

}  // namespace

void RefineSmoothShading(SoNode* root, long long maxTriangles) {
    CCollected collected;
    SoCallbackAction action;
    for (const SoType type : {SoVRMLIndexedFaceSet::getClassTypeId(), SoVRMLExtrusion::getClassTypeId()}) {
        action.addPreCallback(type, Before, &collected);
        action.addTriangleCallback(type, Triangle, &collected);
    }
    action.addPreCallback(SoVRMLShape::getClassTypeId(), ShapeSeen, &collected);
    action.apply(root);

    // A textured one keeps its own: Coin gives the callbacks no texture coordinates to cut.
    const std::vector<SoVRMLShape*>& shapes = collected.shapes;
    std::set<SoNode*> textured;
    for (SoVRMLShape* shape : shapes) {
        const auto* appearance = static_cast<const SoVRMLAppearance*>(shape->appearance.getValue());
        if (appearance != nullptr && appearance->isOfType(SoVRMLAppearance::getClassTypeId()) &&
            appearance->texture.getValue() != nullptr) {
            textured.insert(shape->geometry.getValue());
        }
    }

    // Each geometry that gains from it, made anew: its triangles cut, each corner's normal the
    // blend of the face's corners' there, renormalised, as a pixel's would be.
    std::map<SoNode*, SoVRMLIndexedFaceSet*> made;
    long long added = 0;
    for (const auto& [geometry, triangles] : collected.triangles) {
        if (textured.contains(geometry) || triangles.size() > kFineMesh) continue;
        std::vector<int> cuts;
        long long count = 0;
        bool gains = false;
        for (const CTriangle& t : triangles) {
            cuts.push_back(Cuts(t));
            count += static_cast<long long>(cuts.back()) * cuts.back();
            gains = gains || cuts.back() > 1;
        }
        if (!gains || added + count - static_cast<long long>(triangles.size()) > maxTriangles) continue;
        added += count - static_cast<long long>(triangles.size());
        auto* coordinates = new SoVRMLCoordinate;
        auto* normals = new SoVRMLNormal;
        std::vector<SbVec3f> points, directions;
        std::vector<int32_t> indices;
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const CTriangle& t = triangles[i];
            const int k = cuts[i];
            const int first = static_cast<int>(points.size());
            // V(i, j) = c2 + i/k (c0 - c2) + j/k (c1 - c2), row by row.
            auto at = [&](int a, int b) {
                int index = first;
                for (int row = 0; row < a; ++row) index += k + 1 - row;
                return index + b;
            };
            for (int a = 0; a <= k; ++a) {
                for (int b = 0; a + b <= k; ++b) {
                    const float u = static_cast<float>(a) / k, v = static_cast<float>(b) / k, w = 1 - u - v;
                    points.push_back(t.corner[0].point * u + t.corner[1].point * v + t.corner[2].point * w);
                    SbVec3f n = t.corner[0].normal * u + t.corner[1].normal * v + t.corner[2].normal * w;
                    if (n.length() > 0) n.normalize();
                    directions.push_back(n);
                }
            }
            // The same turn as the face: (1,0), (0,1), (0,0) are its corners 0, 1, 2.
            for (int a = 0; a < k; ++a) {
                for (int b = 0; a + b < k; ++b) {
                    for (const int32_t index : {at(a + 1, b), at(a, b + 1), at(a, b), -1}) indices.push_back(index);
                    if (a + b + 2 <= k) {
                        for (const int32_t index : {at(a + 1, b), at(a + 1, b + 1), at(a, b + 1), -1}) {
                            indices.push_back(index);
                        }
                    }
                }
            }
        }
        coordinates->point.setValues(0, static_cast<int>(points.size()), points.data());
        normals->vector.setValues(0, static_cast<int>(directions.size()), directions.data());
        auto* faces = new SoVRMLIndexedFaceSet;
        faces->ref();
        faces->coord = coordinates;
        faces->normal = normals;
        faces->coordIndex.setValues(0, static_cast<int>(indices.size()), indices.data());
        faces->normalPerVertex = TRUE;
        faces->convex = TRUE;
        if (geometry->isOfType(SoVRMLExtrusion::getClassTypeId())) {
            auto* extrusion = static_cast<SoVRMLExtrusion*>(geometry);
            faces->solid = extrusion->solid.getValue();
            faces->ccw = extrusion->ccw.getValue();
        } else {
            auto* indexed = static_cast<SoVRMLIndexedFaceSet*>(geometry);
            faces->solid = indexed->solid.getValue();
            faces->ccw = indexed->ccw.getValue();
        }
        made[geometry] = faces;
    }
    if (made.empty()) return;
    for (SoVRMLShape* shape : shapes) {
        if (const auto found = made.find(shape->geometry.getValue()); found != made.end()) {
            shape->geometry = found->second;
        }
    }
    for (auto& [geometry, faces] : made) faces->unref();
}
