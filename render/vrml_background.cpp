#include "render/vrml_background.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/nodes/SoSubNode.h>
#include <Inventor/SbImage.h>
#include <Inventor/SoInput.h>
#include <Inventor/lists/SbStringList.h>
#include <Inventor/VRMLnodes/SoVRMLBackground.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/misc/SoGLImage.h>
#include <Inventor/elements/SoGLDisplayList.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#ifndef GL_DEPTH_CLAMP
#define GL_DEPTH_CLAMP 0x864F
#endif

class CBackgroundSphere : public SoVRMLBackground {
    SO_NODE_HEADER(CBackgroundSphere);

public:
    static void initClass() { SO_NODE_INIT_CLASS(CBackgroundSphere, SoVRMLBackground, "VRMLBackground"); }
    CBackgroundSphere() { SO_NODE_CONSTRUCTOR(CBackgroundSphere); }
    void GLRender(SoGLRenderAction* action) override;

protected:
    ~CBackgroundSphere() override;
    SbBool readInstance(SoInput* in, unsigned short flags) override;
    void copyContents(const SoFieldContainer* from, SbBool copyConnections) override;

private:
    // The six pictures of the cube as read with the file (front, back, left, right, top,
    // bottom), shared by copies a PROTO makes; each made a GL texture when first drawn. The URLs
    // they were read from and the file's folders: a PROTO's copy gets its URLs through IS
    // after it is made, and reads its pictures when first drawn.
    struct CFaces {
        SbImage image[6];
        bool read[6] = {};
        std::vector<std::string> urls[6];
        std::vector<SbString> folders;
    };
    std::shared_ptr<const CFaces> ReadFaces(std::vector<SbString> folders, SoInput* in) const;
    bool FacesAreFields() const;
    std::shared_ptr<const CFaces> m_faces;
    SoGLImage* m_textures[6] = {};
    void DrawCube(SoState* state);
};

SO_NODE_SOURCE(CBackgroundSphere)

namespace {

// A colour along a list of angles: colours[0] at 0, colours[i] at angles[i - 1], straight lines
// between, the last beyond.
SbColor Along(const SoMFColor& colours, const SoMFFloat& angles, float angle) {
    const int count = std::min(colours.getNum(), angles.getNum() + 1);
    if (count <= 1 || angle <= 0) return colours[0];
    float before = 0;
    for (int i = 1; i < count; ++i) {
        const float at = angles[i - 1];
        if (angle <= at) {
            const float t = at > before ? (angle - before) / (at - before) : 1.0f;
            return colours[i - 1] * (1 - t) + colours[i] * t;
        }
        before = at;
    }
    return colours[count - 1];
}

// Angles from 0 to last in steps of at most 2 degrees, each of the given angles among them, so
// that the colour between two rings is the straight line the file asks for.
std::vector<float> Rings(const SoMFFloat& given, float last) {
    std::vector<float> rings;
    const float step = static_cast<float>(std::numbers::pi / 90);
    for (float a = 0; a < last; a += step) rings.push_back(a);
    for (int i = 0; i < given.getNum(); ++i) {
        if (given[i] > 0 && given[i] < last) rings.push_back(given[i]);
    }
    rings.push_back(last);
    std::sort(rings.begin(), rings.end());
    rings.erase(std::unique(rings.begin(), rings.end()), rings.end());
    return rings;
}

// Bands about the y axis; fromBelow measures angles from the nadir.
void DrawBands(const SoMFColor& colours, const SoMFFloat& angles, float last, bool fromBelow) {
    const std::vector<float> rings = Rings(angles, last);
    const int segments = 64;
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        glBegin(GL_QUAD_STRIP);
        for (int s = 0; s <= segments; ++s) {
            const double around = 2 * std::numbers::pi * s / segments;
            for (const float angle : {rings[r], rings[r + 1]}) {
                const SbColor c = Along(colours, angles, angle);
                glColor3f(c[0], c[1], c[2]);
                const double polar = fromBelow ? std::numbers::pi - angle : angle;
                glVertex3d(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
            }
        }
        glEnd();
    }
}

// A face of the cube about the viewer, as seen from inside: its corners at the picture's
// bottom left, bottom right, top right and top left. The sides stand upright; the top is seen
// looking up with the front below, the bottom looking down with the front above, as the faces
// of an unfolded cube lie about the front.
struct CFaceCorners {
    float corner[4][3];
};
constexpr CFaceCorners kCube[6] = {
    {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},  // front, -z
    {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},      // back, +z
    {{{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},  // left, -x
    {{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},      // right, +x
    {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},      // top, +y
    {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},  // bottom, -y
};

// The projection the sky is drawn with. A parallel one would show the sphere about the viewer
// as a small disc (or nothing), where the sky lies at infinity and looks the same from every
// place: it is seen as through a perspective of the default field of view, turned as the camera
// is and at the picture's aspect, so that an orthographic picture shows the sky a perspective one
// of the default Viewpoint shows.
SbMatrix SkyProjection(SoState* state) {
    const SbMatrix& projection = SoProjectionMatrixElement::get(state);
    const bool parallel = projection[2][3] == 0 && projection[3][3] == 1;
    if (!parallel) return projection;
    const float aspect = SoViewportRegionElement::get(state).getViewportAspectRatio();
    SbViewVolume volume;
    volume.perspective(static_cast<float>(std::numbers::pi / 4), aspect > 0 ? aspect : 1.0f, 0.1f, 10.0f);
    SbMatrix affine, sky;
    volume.getMatrices(affine, sky);
    return sky;
}

}  // namespace

CBackgroundSphere::~CBackgroundSphere() {
    for (SoGLImage* texture : m_textures) {
        if (texture != nullptr) texture->unref(nullptr);
    }
}

std::shared_ptr<const CBackgroundSphere::CFaces> CBackgroundSphere::ReadFaces(std::vector<SbString> folders,
                                                                              SoInput* in) const {
    // Through the texture path every picture of the scene takes (its checks of the file, its
    // size and its format).
    auto faces = std::make_shared<CFaces>();
    faces->folders = std::move(folders);
    std::vector<const SbString*> searched;
    for (const SbString& folder : faces->folders) searched.push_back(&folder);
    const SoMFString* urls[6] = {&frontUrl, &backUrl, &leftUrl, &rightUrl, &topUrl, &bottomUrl};
    for (int f = 0; f < 6; ++f) {
        for (int u = 0; u < urls[f]->getNum(); ++u) faces->urls[f].emplace_back((*urls[f])[u].getString());
        std::string failed;  // the first URL not found nor decoded; one the checks left out is named by them
        bool leftOut = false;
        for (int u = 0; u < urls[f]->getNum() && !faces->read[f] && !leftOut; ++u) {
            const SbString& url = (*urls[f])[u];
            if (url.getLength() == 0) continue;
            if (faces->image[f].readFile(url, searched.data(), static_cast<int>(searched.size()))) {
                faces->read[f] = faces->image[f].hasData();
                leftOut = !faces->read[f];
            } else if (failed.empty()) {
                failed = url.getString();
            }
        }
        if (!faces->read[f] && !leftOut && !failed.empty()) {
            if (in != nullptr) {
                SoReadError::post(in, "Could not read texture file: %s", failed.c_str());
            } else {
                SoDebugError::postWarning("Background", "Could not read texture file: %s", failed.c_str());
            }
        }
    }
    return faces;
}

bool CBackgroundSphere::FacesAreFields() const {
    if (!m_faces) return false;
    const SoMFString* urls[6] = {&frontUrl, &backUrl, &leftUrl, &rightUrl, &topUrl, &bottomUrl};
    for (int f = 0; f < 6; ++f) {
        if (urls[f]->getNum() != static_cast<int>(m_faces->urls[f].size())) return false;
        for (int u = 0; u < urls[f]->getNum(); ++u) {
            if (m_faces->urls[f][u] != (*urls[f])[u].getString()) return false;
        }
    }
    return true;
}

SbBool CBackgroundSphere::readInstance(SoInput* in, unsigned short flags) {
    if (!SoVRMLBackground::readInstance(in, flags)) return FALSE;
    // Read now, while the reader's folders are this file's.
    const SbStringList& folders = SoInput::getDirectories();
    std::vector<SbString> kept;
    for (int i = 0; i < folders.getLength(); ++i) kept.push_back(*folders[i]);
    m_faces = ReadFaces(std::move(kept), in);
    return TRUE;
}

void CBackgroundSphere::copyContents(const SoFieldContainer* from, SbBool copyConnections) {
    SoVRMLBackground::copyContents(from, copyConnections);
    m_faces = static_cast<const CBackgroundSphere*>(from)->m_faces;
}

void CBackgroundSphere::DrawCube(SoState* state) {
    if (!m_faces) return;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);  // a picture with alpha shows the sky through it
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    for (int f = 0; f < 6; ++f) {
        if (!m_faces->read[f]) continue;
        if (m_textures[f] == nullptr) {
            m_textures[f] = new SoGLImage;
            m_textures[f]->setFlags(SoGLImage::INVINCIBLE);
            m_textures[f]->setData(&m_faces->image[f], SoGLImage::CLAMP_TO_EDGE, SoGLImage::CLAMP_TO_EDGE, 0.9f);
        }
        SoGLDisplayList* list = m_textures[f]->getGLDisplayList(state);
        if (list == nullptr) continue;
        list->call(state);
        static constexpr float kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; ++c) {
            glTexCoord2fv(kCorner[c]);
            glVertex3fv(kCube[f].corner[c]);
        }
        glEnd();
    }
}

void CBackgroundSphere::GLRender(SoGLRenderAction* action) {
    if (m_faces && !FacesAreFields()) {
        // A PROTO's copy, its URLs given through IS: its own pictures, in its file's folders.
        m_faces = ReadFaces(m_faces->folders, nullptr);
        for (SoGLImage*& texture : m_textures) {
            if (texture != nullptr) texture->unref(nullptr);
            texture = nullptr;
        }
    }
    if (skyColor.getNum() == 0 && !m_faces) return;
    SoState* state = action->getState();
    // What this draws depends on the camera: no cache above may keep it.
    SoCacheElement::invalidate(state);
    SbMatrix turn = SoModelMatrixElement::get(state);
    turn.multRight(SoViewingMatrixElement::get(state));
    turn[3][0] = turn[3][1] = turn[3][2] = 0;  // the viewer stays at the sphere's centre
    const SbMatrix projection = SkyProjection(state);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(projection[0]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(turn[0]);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glShadeModel(GL_SMOOTH);
    // Behind everything: at the far end of depth, only where nothing is drawn yet, never
    // clipped by the scene's near and far planes, and leaving depth as it was.
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(1, 1);
    glDepthMask(GL_FALSE);
    if (skyColor.getNum() > 0) DrawBands(skyColor, skyAngle, static_cast<float>(std::numbers::pi), false);
    if (groundColor.getNum() > 0 && groundAngle.getNum() > 0) {
        DrawBands(groundColor, groundAngle, groundAngle[std::min(groundAngle.getNum(), groundColor.getNum() - 1) - 1],
                  true);
    }
    DrawCube(state);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

namespace {
void* MakeBackgroundSphere() { return new CBackgroundSphere; }
}  // namespace

void PrepareVrmlBackground() {
    CBackgroundSphere::initClass();
    SoType::overrideType(SoVRMLBackground::getClassTypeId(), MakeBackgroundSphere);
}
