/*
 * Chooses the camera a scene is pictured from. A Viewpoint pick becomes a camera through
 * PickCamera. Otherwise WholeSceneCamera builds the front camera texts from the renderer's centre
 * and half size. FrameWholeScene refits any camera to the renderer's box.
 */
#include "render/scene_camera.h"

#include "camera/camera_moves.h"
#include "render/scene_renderer.h"

// Picks without a world frame are skipped.
std::optional<CViewpointPick> FirstViewpoint(const CSceneModel& model) {
    for (const CViewpointPick& pick : ViewpointPicks(model)) {
        if (pick.world) return pick;
    }
    return std::nullopt;
}

// pick.world must be set, as FirstViewpoint ensures; the target is one direction vector ahead of
// the position.
CRenderCamera PickCamera(const CViewpointPick& pick) {
    const CWorldCamera& world = *pick.world;
    CRenderCamera camera =
        MakeRenderCamera(world.position, world.position.Add(world.direction), world.up, pick.fieldOfView);
    camera.orthoHeight = pick.orthoHeight;
    return camera;
}

std::optional<CWholeScene> WholeSceneCamera(const CSceneRenderer& renderer, double fieldOfView) {
    const auto center = renderer.SceneCenter();
    const auto halfSize = renderer.SceneHalfSize();
    if (!center || !halfSize) return std::nullopt;
    CWholeScene whole;
    whole.texts = FrontCameraTexts(*center, *halfSize, fieldOfView);
    // From the texts, as the Preview's Update reads them: the picture is the one the line says.
    CVector3 points[3];
    // The camera is built from the parsed texts, so it matches them exactly; any text that fails
    // to parse gives nothing.
    if (!points[0].Parse(whole.texts.position) || !points[1].Parse(whole.texts.target) ||
        !points[2].Parse(whole.texts.up)) {
        return std::nullopt;
    }
    whole.camera = MakeRenderCamera(points[0], points[1], points[2], fieldOfView);
    return whole;
}

CRenderCamera FrameWholeScene(const CRenderCamera& camera, const CSceneRenderer& renderer) {
    const auto box = renderer.SceneBox();
    if (!box) return camera;
    const CCamera framed = ViewAll({camera.position, camera.target, camera.up}, box->first, box->second,
                                   camera.fieldOfView);
    CRenderCamera out = MakeRenderCamera(framed.position, framed.target, framed.up, camera.fieldOfView);
    // A set orthoHeight becomes the box's diagonal, so a box from (0,0,0) to (3,4,0) gives 5.
    if (camera.orthoHeight) out.orthoHeight = box->second.Subtract(box->first).Length();
    return out;
}
