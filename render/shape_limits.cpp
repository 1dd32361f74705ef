#include "render/shape_limits.h"

#include "render/instance_limits.h"

#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLElevationGrid.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedLineSet.h>
#include <Inventor/VRMLnodes/SoVRMLPointSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetPrimitiveCountAction.h>
#include <Inventor/fields/SoMField.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFNode.h>

#include <map>
#include <set>

namespace {

// How many values the data node in field holds (its point, color or vector field).
long long Count(const SoSFNode& field, const char* values) {
    SoNode* node = field.getValue();
    if (node == nullptr) return -1;
    SoField* list = node->getField(values);
    if (list == nullptr || !list->isOfType(SoMField::getClassTypeId())) return 0;
    return static_cast<SoMField*>(list)->getNum();
}

// The polygons (or polylines) of an index list: runs ended by -1 or by the end.
long long Runs(const SoMFInt32& index) {
    long long runs = 0;
    bool open = false;
    for (int i = 0; i < index.getNum(); ++i) {
        if (index[i] < 0) {
            if (open) ++runs;
            open = false;
        } else {
            open = true;
        }
    }
    return runs + (open ? 1 : 0);
}

bool AllBelow(const SoMFInt32& index, long long limit) {
    for (int i = 0; i < index.getNum(); ++i) {
        if (index[i] < -1 || index[i] >= limit) return false;
    }
    return true;
}

// Whether per-vertex or per-face data of count values fits what coordIndex draws.
bool Fits(const SoMFInt32& index, const SoMFInt32& coordIndex, bool perVertex, long long count) {
    if (index.getNum() > 0) {
        const long long needed = perVertex ? coordIndex.getNum() : Runs(coordIndex);
        return AllBelow(index, count) && index.getNum() >= needed;
    }
    return perVertex ? AllBelow(coordIndex, count) : Runs(coordIndex) <= count;
}

long long Triangles(const SoMFInt32& index) {
    long long triangles = 0, run = 0;
    for (int i = 0; i <= index.getNum(); ++i) {
        if (i == index.getNum() || index[i] < 0) {
            if (run >= 3) triangles += run - 2;
            run = 0;
        } else {
            ++run;
        }
    }
    return triangles;
}

// Fields by name: the same code serves each shape type, whatever its class's layout.
template <class T>
T& Field(SoNode* node, const char* name) {
    static T none;  // a shape without the field: an empty one, never written back
    SoField* field = node->getField(name);
    return field != nullptr && field->isOfType(T::getClassTypeId()) ? *static_cast<T*>(field) : none;
}

class CBounds {
public:
    explicit CBounds(const std::string& file) : m_file(file) {}
    std::vector<std::string> lines;

    void Note(const std::string& what) {
        const std::string line = m_file + ": " + what;
        for (const std::string& l : lines) {
            if (l == line) return;
        }
        lines.push_back(line);
    }

    // An indexed face or line set: its points, then the colours, normals and texture
    // coordinates it has.
    void Indexed(SoNode* shape, const char* type) {
        SoMFInt32& coordIndex = Field<SoMFInt32>(shape, "coordIndex");
        const long long coords = Count(Field<SoSFNode>(shape, "coord"), "point");
        if (!AllBelow(coordIndex, coords < 0 ? 0 : coords)) {
            coordIndex.setNum(0);
            Note(std::string(type) + ": a coordIndex is past its points; left out");
            return;
        }
        struct CData {
            const char *node, *values, *index, *perVertex, *what;
        };
        const CData data[] = {{"color", "color", "colorIndex", "colorPerVertex", "colours"},
                              {"normal", "vector", "normalIndex", "normalPerVertex", "normals"},
                              {"texCoord", "point", "texCoordIndex", nullptr, "texture coordinates"}};
        for (const CData& d : data) {
            SoSFNode& node = Field<SoSFNode>(shape, d.node);
            const long long count = Count(node, d.values);
            const bool perVertex = d.perVertex == nullptr || Field<SoSFBool>(shape, d.perVertex).getValue();
            if (count < 0 || Fits(Field<SoMFInt32>(shape, d.index), coordIndex, perVertex, count)) continue;
            node.setValue(nullptr);
            Note(std::string(type) + ": its " + d.what + " do not match its indices; drawn without them");
        }
    }

    void Grid(SoNode* grid) {
        SoSFInt32& xs = Field<SoSFInt32>(grid, "xDimension");
        SoSFInt32& zs = Field<SoSFInt32>(grid, "zDimension");
        const long long x = xs.getValue(), z = zs.getValue();
        if (x < 0 || z < 0 || x * z > Field<SoMFFloat>(grid, "height").getNum()) {
            xs = 0;
            zs = 0;
            Note("ElevationGrid: fewer heights than xDimension x zDimension; left out");
            return;
        }
        const long long vertices = x * z, faces = x > 1 && z > 1 ? (x - 1) * (z - 1) : 0;
        const std::pair<const char*, const char*> data[] = {{"color", "colorPerVertex"}, {"normal", "normalPerVertex"},
                                                            {"texCoord", nullptr}};
        for (const auto& [name, perVertexName] : data) {
            SoSFNode& node = Field<SoSFNode>(grid, name);
            const bool perVertex = perVertexName == nullptr || Field<SoSFBool>(grid, perVertexName).getValue();
            const long long count = Count(node, std::string(name) == "normal" ? "vector" : std::string(name) == "color" ? "color" : "point");
            if (count >= 0 && count < (perVertex ? vertices : faces)) {
                node.setValue(nullptr);
                Note("ElevationGrid: fewer colours, normals or texture coordinates than it needs; drawn without them");
            }
        }
    }

    void Points(SoNode* points) {
        SoSFNode& colours = Field<SoSFNode>(points, "color");
        const long long count = Count(colours, "color");
        if (count >= 0 && count < Count(Field<SoSFNode>(points, "coord"), "point")) {
            colours.setValue(nullptr);
            Note("PointSet: fewer colours than points; drawn without them");
        }
    }

private:
    std::string m_file;
};

// The nodes of a type among drawn, and how many times each is drawn (a USE draws it again).
std::map<SoNode*, long long> Find(const std::map<SoNode*, long long>& drawn, SoType type) {
    std::map<SoNode*, long long> found;
    for (const auto& [node, times] : drawn) {
        if (node->isOfType(type)) found[node] = times;
    }
    return found;
}

// The triangles Coin makes of one drawing of a Box, Cone, Cylinder or Sphere (its tessellation
// does not depend on the size); 0 for other geometry.
long long PrimitiveTriangles(SoNode* geometry) {
    static std::map<SoType, long long> counted;
    const SoType kinds[] = {SoVRMLBox::getClassTypeId(), SoVRMLCone::getClassTypeId(),
                            SoVRMLCylinder::getClassTypeId(), SoVRMLSphere::getClassTypeId()};
    for (const SoType& kind : kinds) {
        if (!geometry->isOfType(kind)) continue;
        if (const auto it = counted.find(kind); it != counted.end()) return it->second;
        auto* shape = new SoVRMLShape;
        shape->ref();
        shape->geometry = static_cast<SoNode*>(kind.createInstance());
        SoGetPrimitiveCountAction count{SbViewportRegion(640, 480)};
        count.apply(shape);
        shape->unref();
        return counted[kind] = count.getTriangleCount();
    }
    return 0;
}

// Adds a shape's triangles, drawn uses times, to *total when they fit within max; a shape left
// out adds none, so that the smaller ones after it are still drawn.
bool Within(long long* total, long long uses, long long each, long long max) {
    if (each > 0 && uses > (max - *total) / each) return false;
    *total += uses * each;
    return true;
}

}  // namespace

std::vector<std::string> BoundShapes(SoNode* root, const std::string& file, long long maxTriangles) {
    CBounds bounds(file);
    // Counted on the graph, not along Coin's paths: a search that lists every path to a USE'd
    // node takes time that grows faster than their number.
    const std::map<SoNode*, long long> drawn = DrawingsOf(root);
    const std::map<SoNode*, long long> faceSets = Find(drawn, SoVRMLIndexedFaceSet::getClassTypeId());
    const std::map<SoNode*, long long> grids = Find(drawn, SoVRMLElevationGrid::getClassTypeId());
    for (const auto& [node, uses] : faceSets) bounds.Indexed(node, "IndexedFaceSet");
    for (const auto& [node, uses] : Find(drawn, SoVRMLIndexedLineSet::getClassTypeId())) {
        bounds.Indexed(node, "IndexedLineSet");
    }
    for (const auto& [node, uses] : grids) bounds.Grid(node);
    for (const auto& [node, uses] : Find(drawn, SoVRMLPointSet::getClassTypeId())) bounds.Points(node);

    // The triangles of every drawing of every shape, in the scene's order of nodes found; the
    // shapes past the bound are left out.
    long long triangles = 0;
    bool over = false;
    for (const auto& [node, uses] : faceSets) {
        SoMFInt32& coordIndex = Field<SoMFInt32>(node, "coordIndex");
        if (!Within(&triangles, uses, Triangles(coordIndex), maxTriangles)) {
            coordIndex.setNum(0);
            over = true;
        }
    }
    for (const auto& [node, uses] : grids) {
        SoSFInt32& xs = Field<SoSFInt32>(node, "xDimension");
        SoSFInt32& zs = Field<SoSFInt32>(node, "zDimension");
        const long long x = xs.getValue(), z = zs.getValue();
        if (!Within(&triangles, uses, x > 1 && z > 1 ? 2 * (x - 1) * (z - 1) : 0, maxTriangles)) {
            xs = 0;
            zs = 0;
            over = true;
        }
    }
    for (const auto& [shape, uses] : Find(drawn, SoVRMLShape::getClassTypeId())) {
        SoSFNode& geometry = Field<SoSFNode>(shape, "geometry");
        if (geometry.getValue() == nullptr) continue;
        if (!Within(&triangles, uses, PrimitiveTriangles(geometry.getValue()), maxTriangles)) {
            geometry.setValue(nullptr);
            over = true;
        }
    }
    if (over) {
        bounds.Note("more than " + std::to_string(maxTriangles) + " triangles; the shapes past them are left out");
    }
    return bounds.lines;
}
