// The cameras a scene is pictured from when no camera is typed: its first Viewpoint, or where it
// has none the camera the Preview shows it whole with (View All from the front); and a camera
// moved back along its own view until the whole scene fits (--view-all).
#pragma once

#include <optional>
#include <string>

#include "render/render_camera.h"
#include "scene/model/scene_model.h"
#include "scene/model/viewpoint_pick.h"

class CSceneRenderer;

// The first of the scene file's own Viewpoints that has a world frame, as a browser binds it;
// nothing when there is none.
std::optional<CViewpointPick> FirstViewpoint(const CSceneModel& model);
// A pick's camera: its world place, fieldOfView and OrthoViewpoint height.
CRenderCamera PickCamera(const CViewpointPick& pick);

// The loaded scene shown whole from the front, as the Preview frames a scene with no Viewpoint:
// the texts the Preview would put into Position, Target and Up, and the camera they make.
// Nothing when the scene's box is empty.
struct CWholeScene {
    CPickTexts texts;
    CRenderCamera camera;
};
std::optional<CWholeScene> WholeSceneCamera(const CSceneRenderer& renderer, double fieldOfView);

// The camera's view direction and up kept, its target at the centre of the loaded scene's box,
// backed off until the box fits; a parallel projection shows the box's whole diameter. The
// camera as it was when the box is empty.
CRenderCamera FrameWholeScene(const CRenderCamera& camera, const CSceneRenderer& renderer);
