#include "render/scene_renderer.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLNavigationInfo.h>

#include <GL/gl.h>

#include "render/extern_protos.h"
#include "render/instance_limits.h"
#include "render/scene_files.h"
#include "render/finer_normals.h"
#include "render/found_nodes.h"
#include "render/group_caches.h"
#include "render/shape_limits.h"
#include "render/solid_primitives.h"
#include "render/texture_files.h"
#include "render/vrml_background.h"
#include "render/vrml_lights.h"
#include "scene/vrml97/vrml97_from_x3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Coin's messages come in several lines; ours are one.
std::string OneLine(std::string text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::vector<std::string>* g_messages = nullptr;  // where Coin's handlers put their text

void CollectError(const SoError* error, void*) {
    if (g_messages == nullptr) return;
    std::string text = OneLine(error->getDebugString().getString());
    // Coin asks GLX about a context EGL made; the answer does not matter to us. A texture
    // that cannot be found is also reported as a read error, with its line.
    if (text.find("glxglue") != std::string::npos || text.find("SbImage::readFile") != std::string::npos) {
        return;
    }
    if (text.starts_with("Coin read error: ")) text.erase(0, 17);
    // A texture that is there but not read: say what it is.
    static const std::string kTexture = "Could not read texture file: ";
    if (text.starts_with(kTexture)) {
        const std::string name = text.substr(kTexture.size(), text.find(" Occurred at line ") - kTexture.size());
        if (const std::string why = TextureProblem(name); !why.empty()) {
            text = "texture " + name + " is " + why + text.substr(kTexture.size() + name.size());
        }
    }
    // "Coin warning in SoVRMLImageTexture::urlSensorCB(): ": where in Coin is no news to the user.
    if (text.starts_with("Coin ")) {
        if (const auto in = text.find("(): "); in != std::string::npos && in < 120) text.erase(0, in + 4);
    }
    // Ready to follow the file's name, as the listing puts it: ":LINE: what" or ": what".
    if (const auto at = text.find(" Occurred at line "); at != std::string::npos) {
        const auto number = at + 18;
        const auto end = text.find(' ', number);
        text = ":" + text.substr(number, end - number) + ": " + text.substr(0, at);
    } else {
        text = ": " + text;
    }
    if (std::find(g_messages->begin(), g_messages->end(), text) == g_messages->end()) {
        g_messages->push_back(std::move(text));
    }
}

void InitCoinOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    CSceneRenderer::PrepareEnvironment();
    SoDB::init();
    CVrmlLights::Prepare();
    PrepareSolidPrimitives();
    PrepareTextureReading();
    PrepareVrmlBackground();
    // Textures are read with the scene, so that a missing one is reported at once.
    SoVRMLImageTexture::setDelayFetchURL(FALSE);
    SoReadError::setHandlerCallback(CollectError, nullptr);
    SoDebugError::setHandlerCallback(CollectError, nullptr);
    CSceneFiles::InstallTextureCheck();
}

SbVec3f Vec(const CVector3& v) {
    return SbVec3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

}  // namespace

struct CSceneRenderer::CState {
    SoSeparator* root = nullptr;  // camera, headlight, then one of the two scenes
    SoCamera* camera = nullptr;  // perspective, or orthographic for a parallel projection
    SoDirectionalLight* headlight = nullptr;
    SoSwitch* which = nullptr;  // child 0: the reference scene, 1: the file's
    SoSeparator* fileScene = nullptr;
    int fileDraws = 0;  // how often fileScene has been drawn
    bool compiled = false;  // KeepSceneCompiled()
    bool verbose = false;   // SetVerbose()
    std::string path;  // the file's, for Coin's messages while drawing it
    SbBox3f fileBox;

    // The reference scene's moving parts.
    SoCoordinate3* grid = nullptr;
    SoLineSet* gridLines = nullptr;
    SoCoordinate3* axes = nullptr;
    SoTranslation* targetPlace = nullptr;
    SoSphere* targetBall = nullptr;
    SoTranslation* upPlace = nullptr;
    SoSphere* upBall = nullptr;

    SoGLRenderAction* render = nullptr;
    std::vector<std::string> messages;
    std::vector<SoBase*> protoFiles;  // what the file's EXTERNPROTOs read, referenced while it is shown
    std::vector<std::string> filesRead;
    CCheckedFiles stamps;
    std::unique_ptr<CVrmlLights> lights;  // the file's lights, placed as VRML97 places them
};

namespace {

SoSeparator* Ball(const unsigned char rgb[3], SoTranslation*& place, SoSphere*& ball) {
    auto* group = new SoSeparator;
    auto* colour = new SoBaseColor;
    colour->rgb.setValue(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
    group->addChild(colour);
    place = new SoTranslation;
    group->addChild(place);
    ball = new SoSphere;
    group->addChild(ball);
    return group;
}

SoSeparator* MakeReferenceScene(CSceneRenderer::CState& state) {
    auto* scene = new SoSeparator;
    // Flat colours: the markers come out exactly in their colour, whatever the light.
    auto* model = new SoLightModel;
    model->model = SoLightModel::BASE_COLOR;
    scene->addChild(model);

    auto* grid = new SoSeparator;
    auto* grey = new SoBaseColor;
    grey->rgb.setValue(0.45f, 0.45f, 0.45f);
    grid->addChild(grey);
    state.grid = new SoCoordinate3;
    grid->addChild(state.grid);
    state.gridLines = new SoLineSet;
    grid->addChild(state.gridLines);
    scene->addChild(grid);

    auto* axes = new SoSeparator;
    auto* binding = new SoMaterialBinding;
    binding->value = SoMaterialBinding::PER_PART;
    axes->addChild(binding);
    auto* colours = new SoBaseColor;
    const SbColor xyz[3] = {SbColor(1, 0.2f, 0.2f), SbColor(0.2f, 1, 0.2f), SbColor(0.3f, 0.4f, 1)};
    colours->rgb.setValues(0, 3, xyz);
    axes->addChild(colours);
    state.axes = new SoCoordinate3;
    axes->addChild(state.axes);
    auto* axisLines = new SoLineSet;
    const int32_t two[3] = {2, 2, 2};
    axisLines->numVertices.setValues(0, 3, two);
    axes->addChild(axisLines);
    scene->addChild(axes);

    scene->addChild(Ball(kTargetMarkerRgb, state.targetPlace, state.targetBall));
    scene->addChild(Ball(kUpMarkerRgb, state.upPlace, state.upBall));
    return scene;
}

// The reference scene sized to the camera: the grid's spacing a power of ten near a fifth of
// the distance to the target, under the target; markers a few percent of that distance.
void FitReferenceScene(CSceneRenderer::CState& state, const CRenderCamera& camera) {
    double distance = camera.position.Subtract(camera.target).Length();
    if (!(distance > 1e-9) || !std::isfinite(distance)) distance = 1.0;
    const double spacing = std::pow(10.0, std::floor(std::log10(distance / 2)));
    const int lines = 10;  // on each side of the centre
    const double cx = std::round(camera.target.x / spacing) * spacing;
    const double cz = std::round(camera.target.z / spacing) * spacing;
    const double half = lines * spacing;
    std::vector<SbVec3f> points;
    for (int i = -lines; i <= lines; ++i) {
        const float x = static_cast<float>(cx + i * spacing);
        const float z = static_cast<float>(cz + i * spacing);
        points.emplace_back(x, 0.0f, static_cast<float>(cz - half));
        points.emplace_back(x, 0.0f, static_cast<float>(cz + half));
        points.emplace_back(static_cast<float>(cx - half), 0.0f, z);
        points.emplace_back(static_cast<float>(cx + half), 0.0f, z);
    }
    state.grid->point.setValues(0, static_cast<int>(points.size()), points.data());
    state.grid->point.setNum(static_cast<int>(points.size()));
    state.gridLines->numVertices.setNum(static_cast<int>(points.size() / 2));
    for (int i = 0; i < static_cast<int>(points.size() / 2); ++i) state.gridLines->numVertices.set1Value(i, 2);

    const float length = static_cast<float>(std::max(half, camera.target.Length()));
    const SbVec3f axes[6] = {SbVec3f(0, 0, 0), SbVec3f(length, 0, 0), SbVec3f(0, 0, 0),
                             SbVec3f(0, length, 0), SbVec3f(0, 0, 0), SbVec3f(0, 0, length)};
    state.axes->point.setValues(0, 6, axes);

    const float radius = static_cast<float>(0.03 * distance);
    state.targetPlace->translation = Vec(camera.target);
    state.targetBall->radius = radius;
    const double upLength = camera.up.Length();
    CVector3 up = upLength > 1e-12 && std::isfinite(upLength) ? camera.up.Divide(upLength) : CVector3(0, 1, 0);
    state.upPlace->translation = Vec(camera.target.Add(up.Scale(0.15 * distance)));
    state.upBall->radius = radius;
}

}  // namespace

void CSceneRenderer::PrepareEnvironment() {
    // Coin opens zlib (gzip scenes) and simage (textures) by their development names; point it
    // at the run-time libraries the package depends on.
    setenv("COIN_ZLIB_LIBNAME", OVIX_ZLIB_SONAME, 0);
    setenv("COIN_SIMAGE_LIBNAME", OVIX_SIMAGE_SONAME, 0);
}

CSceneRenderer::CSceneRenderer() : m_state(std::make_unique<CState>()) {
    InitCoinOnce();
    CState& s = *m_state;
    s.root = new SoSeparator;
    s.root->ref();
    s.camera = new SoPerspectiveCamera;
    s.root->addChild(s.camera);
    s.headlight = new SoDirectionalLight;
    s.root->addChild(s.headlight);
    s.which = new SoSwitch;
    s.which->addChild(MakeReferenceScene(s));
    s.which->whichChild = 0;
    s.root->addChild(s.which);
}

CSceneRenderer::~CSceneRenderer() {
    delete m_state->render;
    m_state->root->unref();
    for (SoBase* kept : m_state->protoFiles) kept->unref();
}

void CSceneRenderer::UseReferenceScene() {
    CState& s = *m_state;
    if (s.which->getNumChildren() > 1) s.which->removeChild(1);
    for (SoBase* kept : s.protoFiles) kept->unref();
    s.protoFiles.clear();
    s.lights.reset();
    s.which->whichChild = 0;
    s.fileScene = nullptr;
    s.filesRead.clear();
    s.stamps.clear();
    s.headlight->on = TRUE;
}

const std::vector<std::string>& CSceneRenderer::FilesRead() const { return m_state->filesRead; }

const CCheckedFiles& CSceneRenderer::FileStamps() const { return m_state->stamps; }

bool CSceneRenderer::HasScene() const { return m_state->fileScene != nullptr; }

std::optional<CVector3> CSceneRenderer::SceneCenter() const {
    if (m_state->fileScene == nullptr || m_state->fileBox.isEmpty()) return std::nullopt;
    const SbVec3f c = m_state->fileBox.getCenter();
    return CVector3(c[0], c[1], c[2]);
}

std::optional<CVector3> CSceneRenderer::SceneHalfSize() const {
    if (m_state->fileScene == nullptr || m_state->fileBox.isEmpty()) return std::nullopt;
    float x = 0, y = 0, z = 0;
    m_state->fileBox.getSize(x, y, z);
    return CVector3(x / 2.0, y / 2.0, z / 2.0);
}

void CSceneRenderer::SetVerbose(bool verbose) { m_state->verbose = verbose; }

bool CSceneRenderer::LoadFile(const std::string& path, std::string& error, const CCheckedFiles* checked) {
    CState& s = *m_state;
    UseReferenceScene();
    std::vector<std::string> messages;
    g_messages = &messages;
    // Every file is opened by us, not by Coin: see render/scene_files.h.
    CSceneFiles files;
    files.SetCheckedFiles(checked);
    files.SetVerbose(s.verbose);
    SoSeparator* scene = nullptr;
    {
        CExternProtoFetcher fetcher(files);
        scene = files.ReadScene(path, error);
        for (std::string& message : fetcher.TakeMessages()) messages.push_back(": " + message);
        for (SoBase* kept : fetcher.TakeKept()) s.protoFiles.push_back(kept);
    }
    s.filesRead = files.FilesRead();
    s.stamps = files.Stamps();
    std::vector<std::string> ours = files.TakeMessages();
    g_messages = nullptr;
    if (scene == nullptr) {
        // The first message is the cause; Coin's later ones follow from it.
        if (!messages.empty() && (error.empty() || error == path + ": cannot be read")) {
            error = path + messages.front();
        } else if (error.empty() && !ours.empty()) {
            error = ours.front();
        }
        return false;
    }
    for (auto& message : ours) s.messages.push_back(std::move(message));
    // The Inlines multiply too: the whole scene is counted again before its first walk.
    for (auto& message : BoundInstances(scene, path)) s.messages.push_back(std::move(message));
    for (auto& message : BoundShapes(scene, path)) s.messages.push_back(std::move(message));
    RefineSmoothShading(scene);
    DropInnerRenderCaches(scene);
    for (auto& message : messages) s.messages.push_back(path + message);
    s.path = path;
    s.lights = std::make_unique<CVrmlLights>(scene);
    s.fileScene = scene;
    if (s.compiled) scene->renderCaching = SoSeparator::ON;
    s.fileDraws = 0;
    s.which->addChild(scene);
    scene->unref();  // held by the switch now
    s.which->whichChild = 1;

    // VRML's NavigationInfo may turn the headlight off; it is on by default. The one bound is
    // the first of the scene's own file: an inlined file's bindable nodes are not bound.
    SoSearchAction search;
    search.setType(SoVRMLNavigationInfo::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(scene);
    for (int i = 0; i < search.getPaths().getLength(); ++i) {
        const SoPath* path = search.getPaths()[i];
        if (FoundInsideInline(path)) continue;
        s.headlight->on = static_cast<SoVRMLNavigationInfo*>(FoundNode(path))->headlight.getValue();
        break;
    }
    SoGetBoundingBoxAction box(SbViewportRegion(640, 480));
    box.apply(scene);
    s.fileBox = box.getBoundingBox();
    return true;
}

void CSceneRenderer::KeepSceneCompiled() {
    m_state->compiled = true;
    if (m_state->fileScene != nullptr) m_state->fileScene->renderCaching = SoSeparator::ON;
}

std::vector<std::string> CSceneRenderer::TakeMessages() {
    std::vector<std::string> out;
    out.swap(m_state->messages);
    return out;
}

namespace {

// Puts Coin's camera and headlight where ours is, with near and far around what is drawn.
void PlaceCamera(CSceneRenderer::CState& s, const CRenderCamera& camera, int width, int height) {
    SbBox3f box;
    if (s.fileScene == nullptr) {
        FitReferenceScene(s, camera);
        SoGetBoundingBoxAction action(SbViewportRegion(width, height));
        action.apply(s.which);
        box = action.getBoundingBox();
    } else {
        box = s.fileBox;
    }

    const CAxisAngle& o = camera.orientation;
    const SbRotation turn(Vec(o.axis), static_cast<float>(o.angle));
    s.camera->position = Vec(camera.position);
    s.camera->orientation = turn;
    // The camera node of the projection asked for, in the camera's place in the graph.
    const bool ortho = camera.orthoHeight.has_value();
    if (ortho != s.camera->isOfType(SoOrthographicCamera::getClassTypeId())) {
        SoCamera* other = ortho ? static_cast<SoCamera*>(new SoOrthographicCamera) : new SoPerspectiveCamera;
        other->position = s.camera->position.getValue();
        other->orientation = turn;
        s.root->replaceChild(s.camera, other);
        s.camera = other;
    }
    if (ortho) {
        static_cast<SoOrthographicCamera*>(s.camera)->height = static_cast<float>(*camera.orthoHeight);
    } else {
        static_cast<SoPerspectiveCamera*>(s.camera)->heightAngle = static_cast<float>(camera.fieldOfView);
    }
    s.camera->aspectRatio = static_cast<float>(width) / static_cast<float>(height);
    SbVec3f direction;
    turn.multVec(SbVec3f(0, 0, -1), direction);
    s.headlight->direction = direction;

    // Near and far from the scene's box along the view, so that nothing in it is cut off.
    float nearest = 1e30f, farthest = -1e30f;
    if (!box.isEmpty()) {
        const SbVec3f lo = box.getMin(), hi = box.getMax(), eye = Vec(camera.position);
        for (int corner = 0; corner < 8; ++corner) {
            const SbVec3f p(corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]);
            const float depth = (p - eye).dot(direction);
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
        }
    }
    if (!(farthest > 0.0f)) {
        nearest = 0.1f;
        farthest = 1000.0f;
    }
    farthest *= 1.01f;
    nearest = nearest > 0.0f ? nearest * 0.99f : farthest * 1e-4f;
    nearest = std::max(nearest, farthest * 1e-6f);
    s.camera->nearDistance = nearest;
    s.camera->farDistance = farthest;
}

}  // namespace

std::optional<std::pair<CVector3, CVector3>> CSceneRenderer::SceneBox() const {
    if (m_state->fileScene == nullptr || m_state->fileBox.isEmpty()) return std::nullopt;
    const SbVec3f lo = m_state->fileBox.getMin(), hi = m_state->fileBox.getMax();
    return std::pair{CVector3(lo[0], lo[1], lo[2]), CVector3(hi[0], hi[1], hi[2])};
}

std::optional<CVector3> CSceneRenderer::Pick(const CRenderCamera& camera, int width, int height, double x,
                                             double y) {
    CState& s = *m_state;
    PlaceCamera(s, camera, width, height);
    SoRayPickAction pick(SbViewportRegion(static_cast<short>(width), static_cast<short>(height)));
    // Coin's picture coordinates run from the bottom left corner.
    pick.setNormalizedPoint(SbVec2f(static_cast<float>(x / width), static_cast<float>(1.0 - y / height)));
    pick.apply(s.root);
    const SoPickedPoint* picked = pick.getPickedPoint();
    if (picked == nullptr) return std::nullopt;
    const SbVec3f p = picked->getPoint();
    return CVector3(p[0], p[1], p[2]);
}

void CSceneRenderer::Draw(const CRenderCamera& camera, int width, int height) {
    CState& s = *m_state;
    PlaceCamera(s, camera, width, height);

    const SbViewportRegion viewport(static_cast<short>(width), static_cast<short>(height));
    if (s.render == nullptr) {
        s.render = new SoGLRenderAction(viewport);
        s.render->setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
        s.render->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_BLEND);
    }
    s.render->setViewportRegion(viewport);

    glViewport(0, 0, width, height);
    if (s.fileScene == nullptr) {
        glClearColor(0.12f, 0.13f, 0.15f, 1.0f);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Coin leaves the depth test as it finds it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // Coin's automatic caching keeps no large shape, which it then sends to GL again at every
    // frame; a scene drawn more than once (the Preview as it is steered, a tour) is kept whole,
    // which halves the frame of 200,000 triangles on llvmpipe. A single picture is not slowed by
    // building the cache.
    if (s.fileScene != nullptr && ++s.fileDraws == 2) s.fileScene->renderCaching = SoSeparator::ON;

    std::vector<std::string> messages;
    g_messages = &messages;
    s.render->apply(s.root);
    g_messages = nullptr;
    // Textures read while drawing (a PROTO's Background pictures) are named as those read with the file.
    for (std::string& message : CSceneFiles::TakeTextureMessages()) messages.push_back(": " + message);
    for (auto& message : messages) {
        message = (s.fileScene != nullptr ? s.path : std::string("the reference scene")) + message;
        if (std::find(s.messages.begin(), s.messages.end(), message) == s.messages.end()) {
            s.messages.push_back(std::move(message));
        }
    }
}
