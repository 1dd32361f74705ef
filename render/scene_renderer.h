// Coin draws a VRML97 scene, or the reference scene, from our camera into the GL context that is
// current: the framebuffer object of CEglOffscreen or a window's. No Qt here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/checked_files.h"
#include "render/render_camera.h"

class CSceneRenderer {
public:
    CSceneRenderer();
    // Points Coin at the run-time libraries by environment variables, as the first renderer
    // does; call it before starting threads that read the environment (Mesa's, say).
    static void PrepareEnvironment();
    CSceneRenderer(const CSceneRenderer&) = delete;
    CSceneRenderer& operator=(const CSceneRenderer&) = delete;
    ~CSceneRenderer();

    // Whether the next LoadFile's messages also name what was left out of the scene that changes
    // no still picture (a Viewpoint's centerOfRotation, a TouchSensor's description); not by default.
    void SetVerbose(bool verbose);

    // Reads a VRML97 or X3D file (gzip too). False with a one-line message in error when it cannot be
    // shown; the reference scene is drawn then. What was read with a problem (a missing
    // texture) is reported by Messages().
    // checked, when given, is what the Preview's trial read (render/checked_files.h): only those
    // files are read, in those versions.
    bool LoadFile(const std::string& path, std::string& error, const CCheckedFiles* checked = nullptr);
    // Back to the reference scene: a ground grid, the world axes, a yellow ball at the target
    // and a cyan one along up from it.
    void UseReferenceScene();
    bool HasScene() const;
    // The files the loaded scene was read from, the scene first (none for the reference scene).
    const std::vector<std::string>& FilesRead() const;
    // Each file opened for the loaded scene, with its stamp when it was opened.
    const CCheckedFiles& FileStamps() const;
    // The centre of the loaded file's bounding box (SoGetBoundingBoxAction); nothing without a
    // file or when the box is empty.
    std::optional<CVector3> SceneCenter() const;
    // Half the size of that box along each axis, with the same conditions.
    std::optional<CVector3> SceneHalfSize() const;

    // The corners of the loaded file's bounding box; nothing without a file or when it is empty.
    std::optional<std::pair<CVector3, CVector3>> SceneBox() const;

    // The nearest surface point of the scene Draw draws, under the point (x, y) of a picture
    // of width x height pixels, from its top left corner: a ray pick along the camera's view
    // (SoRayPickAction). Nothing where the background shows.
    std::optional<CVector3> Pick(const CRenderCamera& camera, int width, int height, double x, double y);

    // The loaded scene (and any loaded later) is drawn many times unchanged, from moving
    // cameras: Coin keeps it in a GL display list from the first frame on, instead of sending
    // every triangle again (a big mesh with generated normals is otherwise drawn vertex by
    // vertex). Not worth it for one picture, where building the list costs more than it saves.
    // A scene drawn a second time is cached anyway; a tour's frames are 5 times as fast, and
    // take a third of the memory, when it is cached before the first.
    void KeepSceneCompiled();

    // Draws into the bound framebuffer of the current GL context, width x height pixels. The
    // first call fixes the GL context: one renderer draws into one context only.
    void Draw(const CRenderCamera& camera, int width, int height);

    // One-line messages Coin gave since the last call (reading, textures), each once.
    std::vector<std::string> TakeMessages();

    struct CState;

private:
    std::unique_ptr<CState> m_state;
};

// The colours of the reference scene's markers, for whoever looks at its pixels.
inline constexpr unsigned char kTargetMarkerRgb[3] = {255, 255, 0};
inline constexpr unsigned char kUpMarkerRgb[3] = {0, 255, 255};
