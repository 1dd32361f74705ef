#include "render/vrml_lights.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SbXfBox3f.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoGLLightIdElement.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLDirectionalLight.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLLOD.h>
#include <Inventor/VRMLnodes/SoVRMLPointLight.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSpotLight.h>
#include <Inventor/VRMLnodes/SoVRMLSwitch.h>
#include <Inventor/VRMLnodes/SoVRMLText.h>

#include <GL/gl.h>

#include "render/found_nodes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct CWorldLight {
    SbVec3f location;
    float radius = 0;
};

}  // namespace

// VRML's Shape, which draws itself with the lights that do not reach its box switched off.
// Coin makes one of these for every Shape it reads once CVrmlLights::Prepare has run.
class CShapeInReach : public SoVRMLShape {
    SO_NODE_HEADER(CShapeInReach);

public:
    static void initClass() { SO_NODE_INIT_CLASS(CShapeInReach, SoVRMLShape, "VRMLShape"); }
    CShapeInReach() { SO_NODE_CONSTRUCTOR(CShapeInReach); }
    void GLRender(SoGLRenderAction* action) override;

protected:
    ~CShapeInReach() override = default;
};

SO_NODE_SOURCE(CShapeInReach)

// VRML's Text, lit from both sides as browsers light it.
class CTextBothSides : public SoVRMLText {
    SO_NODE_HEADER(CTextBothSides);

public:
    static void initClass() { SO_NODE_INIT_CLASS(CTextBothSides, SoVRMLText, "VRMLText"); }
    CTextBothSides() { SO_NODE_CONSTRUCTOR(CTextBothSides); }
    void GLRender(SoGLRenderAction* action) override {
        SoState* state = action->getState();
        state->push();
        SoLazyElement::setTwosideLighting(state, TRUE);
        SoLazyElement::setBackfaceCulling(state, FALSE);
        SoVRMLText::GLRender(action);
        state->pop();
    }

protected:
    ~CTextBothSides() override = default;
};

SO_NODE_SOURCE(CTextBothSides)

struct CVrmlLights::CState {
    SoSeparator* scene = nullptr;
    SoCallback* start = nullptr;     // notes which GL light the first of ours gets
    std::vector<CWorldLight> lights;  // in the order of the nodes standing in for them
    int firstId = -1;
    int maxLights = 8;  // GL's number of lights, which Coin hands out one a light
    std::unordered_map<const SoNode*, SbBox3f> boxes;  // each shape's own box, once
};

namespace {

std::vector<CVrmlLights::CState*> g_scenes;  // the scenes whose shapes see only lights in reach

void NoteFirstLight(void* data, SoAction* action) {
    if (!action->isOfType(SoGLRenderAction::getClassTypeId())) return;
    auto* state = static_cast<CVrmlLights::CState*>(data);
    state->firstId = SoGLLightIdElement::get(action->getState()) + 1;
    GLint most = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &most);
    state->maxLights = most;
}

bool Reaches(const CWorldLight& light, const SbBox3f& box) {
    if (box.isEmpty()) return true;
    const SbVec3f& lo = box.getMin();
    const SbVec3f& hi = box.getMax();
    float squared = 0;
    for (int i = 0; i < 3; ++i) {
        const float nearest = std::clamp(light.location[i], lo[i], hi[i]);
        squared += (nearest - light.location[i]) * (nearest - light.location[i]);
    }
    return squared <= light.radius * light.radius;
}

void* MakeShapeInReach() { return new CShapeInReach; }
void* MakeTextBothSides() { return new CTextBothSides; }

}  // namespace

void CShapeInReach::GLRender(SoGLRenderAction* action) {
    // VRML97: a Shape with no Material is not lit, and white (or its texture's colours).
    const auto* look = static_cast<const SoVRMLAppearance*>(appearance.getValue());
    if (look == nullptr || !look->isOfType(SoVRMLAppearance::getClassTypeId()) || look->material.getValue() == nullptr) {
        SoState* state = action->getState();
        state->push();
        static SoColorPacker packer;
        const SbColor white(1, 1, 1);
        SoLazyElement::setDiffuse(state, this, 1, &white, &packer);
        SoLazyElement::setLightModel(state, SoLazyElement::BASE_COLOR);
        SoVRMLShape::GLRender(action);
        state->pop();
        return;
    }
    CVrmlLights::CState* lit = nullptr;
    for (CVrmlLights::CState* scene : g_scenes) {
        if (action->getCurPath()->containsNode(scene->scene)) lit = scene;
    }
    if (lit == nullptr || lit->firstId < 0) {
        SoVRMLShape::GLRender(action);
        return;
    }
    auto known = lit->boxes.find(this);
    if (known == lit->boxes.end()) {
        SoGetBoundingBoxAction measure(SbViewportRegion(64, 64));
        measure.apply(this);
        known = lit->boxes.emplace(this, measure.getBoundingBox()).first;
    }
    SbXfBox3f placed(known->second);
    placed.transform(SoModelMatrixElement::get(action->getState()));
    const SbBox3f box = placed.project();
    std::vector<int> off;
    for (std::size_t i = 0; i < lit->lights.size(); ++i) {
        const int id = lit->firstId + static_cast<int>(i);
        if (id >= lit->maxLights) break;
        if (!Reaches(lit->lights[i], box)) {
            glDisable(GL_LIGHT0 + id);
            off.push_back(id);
        }
    }
    SoVRMLShape::GLRender(action);
    for (const int id : off) glEnable(GL_LIGHT0 + id);
}

namespace {

bool IsGroupOfChoices(const SoNode* node) {
    return node->isOfType(SoVRMLSwitch::getClassTypeId()) || node->isOfType(SoVRMLLOD::getClassTypeId()) ||
           node->isOfType(SoSwitch::getClassTypeId());
}

// The longest of the three axes after the transform: VRML gives a radius in the light's own
// units, and a scale there widens it.
float WorldLength(const SbMatrix& matrix, float length) {
    float longest = 0;
    for (int i = 0; i < 3; ++i) {
        SbVec3f axis(0, 0, 0), out;
        axis[i] = 1;
        matrix.multDirMatrix(axis, out);
        longest = std::max(longest, out.length());
    }
    return length * longest;
}

}  // namespace

void CVrmlLights::Prepare() {
    CShapeInReach::initClass();
    SoType::overrideType(SoVRMLShape::getClassTypeId(), MakeShapeInReach);
    CTextBothSides::initClass();
    SoType::overrideType(SoVRMLText::getClassTypeId(), MakeTextBothSides);
}

CVrmlLights::CVrmlLights(SoSeparator* scene) : m_state(std::make_unique<CState>()) {
    CState& s = *m_state;
    s.scene = scene;
    // The search's paths hold the scene; it must outlive them when nothing else holds it yet.
    scene->ref();
    Gather(s);
    scene->unrefNoDelete();
}

namespace {

struct CFoundLight {
    SoVRMLLight* light;
    SbMatrix matrix;        // from the light's place to the world
    SoNode* parent;         // the group it stands in, if any
};

SbMatrix MatrixAlong(SoPath* path, const SbMatrix& above) {
    SoGetMatrixAction where(SbViewportRegion(64, 64));
    where.apply(path);
    SbMatrix matrix = where.getMatrix();
    matrix.multRight(above);  // Coin's points are rows: the path's own matrix comes first
    return matrix;
}

// Every light under root, and under the Inlines it reads, with the matrix to the world.
void FindLights(SoNode* root, const SbMatrix& above, int depth, std::vector<CFoundLight>& found) {
    SoSearchAction search;
    search.setType(SoVRMLLight::getClassTypeId(), TRUE);
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    const SoPathList& paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) {
        SoPath* path = paths[i];
        if (FoundInsideInline(path)) continue;  // found below, with its Inline's matrix
        found.push_back({static_cast<SoVRMLLight*>(FoundNode(path)), MatrixAlong(path, above), FoundParent(path)});
    }
    if (depth >= 16) return;  // an Inline of itself: Coin stops it sooner
    SoSearchAction inlines;
    inlines.setType(SoVRMLInline::getClassTypeId());
    inlines.setInterest(SoSearchAction::ALL);
    inlines.apply(root);
    const SoPathList& inlinePaths = inlines.getPaths();
    for (int i = 0; i < inlinePaths.getLength(); ++i) {
        if (FoundInsideInline(inlinePaths[i])) continue;  // the file it stands in is searched in turn
        SoNode* child = static_cast<SoVRMLInline*>(FoundNode(inlinePaths[i]))->getChildData();
        if (child == nullptr) continue;
        child->ref();
        FindLights(child, MatrixAlong(inlinePaths[i], above), depth + 1, found);
        child->unrefNoDelete();
    }
}

}  // namespace

void CVrmlLights::Gather(CState& s) {
    SoSeparator* scene = s.scene;
    std::vector<CFoundLight> found;
    FindLights(scene, SbMatrix::identity(), 0, found);

    // Read every light before any is changed: a light used twice is found twice.
    std::map<SoVRMLLight*, bool> wasOn;
    for (const CFoundLight& each : found) wasOn.emplace(each.light, each.light->on.getValue());

    std::vector<SoNode*> standIns;
    std::vector<std::pair<SoGroup*, SoNode*>> toFront;
    for (const CFoundLight& each : found) {
        SoVRMLLight* light = each.light;
        SoNode* parent = each.parent;
        if (light->isOfType(SoVRMLDirectionalLight::getClassTypeId())) {
            if (parent != nullptr && parent->isOfType(SoGroup::getClassTypeId()) && !IsGroupOfChoices(parent)) {
                toFront.emplace_back(static_cast<SoGroup*>(parent), light);
            }
            continue;
        }
        if (!wasOn[light]) continue;
        const SbMatrix& matrix = each.matrix;
        SoVRMLLight* standIn = nullptr;
        CWorldLight world;
        if (light->isOfType(SoVRMLSpotLight::getClassTypeId())) {
            auto* spot = static_cast<SoVRMLSpotLight*>(light);
            auto* copy = new SoVRMLSpotLight;
            matrix.multVecMatrix(spot->location.getValue(), world.location);
            SbVec3f direction;
            matrix.multDirMatrix(spot->direction.getValue(), direction);
            direction.normalize();
            copy->location = world.location;
            copy->direction = direction;
            copy->beamWidth = spot->beamWidth.getValue();
            copy->cutOffAngle = spot->cutOffAngle.getValue();
            copy->attenuation = spot->attenuation.getValue();
            world.radius = WorldLength(matrix, spot->radius.getValue());
            copy->radius = world.radius;
            standIn = copy;
        } else if (light->isOfType(SoVRMLPointLight::getClassTypeId())) {
            auto* point = static_cast<SoVRMLPointLight*>(light);
            auto* copy = new SoVRMLPointLight;
            matrix.multVecMatrix(point->location.getValue(), world.location);
            copy->attenuation = point->attenuation.getValue();
            world.radius = WorldLength(matrix, point->radius.getValue());
            copy->radius = world.radius;
            copy->location = world.location;
            standIn = copy;
        } else {
            continue;
        }
        standIn->on = TRUE;
        standIn->intensity = light->intensity.getValue();
        standIn->ambientIntensity = light->ambientIntensity.getValue();
        standIn->color = light->color.getValue();
        standIns.push_back(standIn);
        s.lights.push_back(world);
    }
    for (const auto& [light, on] : wasOn) {
        if (!light->isOfType(SoVRMLDirectionalLight::getClassTypeId())) light->on = FALSE;
    }
    for (const auto& [group, light] : toFront) {
        const int at = group->findChild(light);
        if (at <= 0) continue;
        light->ref();
        group->removeChild(at);
        group->insertChild(light, 0);
        light->unrefNoDelete();
    }
    if (standIns.empty()) return;

    s.start = new SoCallback;
    s.start->setCallback(NoteFirstLight, &s);
    scene->insertChild(s.start, 0);
    for (std::size_t i = 0; i < standIns.size(); ++i) scene->insertChild(standIns[i], static_cast<int>(i) + 1);
    g_scenes.push_back(&s);
}

CVrmlLights::~CVrmlLights() { std::erase(g_scenes, m_state.get()); }
