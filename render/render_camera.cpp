/*
 * Builds a perspective camera from a position, target and up, keeping all three beside the
 * full-precision orientation and the field of view.
 */
#include "render/render_camera.h"

#include "calc/precise_orientation.h"

CRenderCamera MakeRenderCamera(const CVector3& position, const CVector3& target, const CVector3& up,
                               double fieldOfView) {
    CRenderCamera camera;
    camera.position = position;
    camera.target = target;
    camera.up = up;
    camera.orientation = PreciseOrientation(position, target, up);
    camera.fieldOfView = fieldOfView;
    return camera;
}
