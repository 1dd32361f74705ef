/*
 * Turns an axis-angle orientation into the camera's view direction and up by rotating -z and +y
 * through a quaternion, and tells whether the orientation has any axis.
 */
#include "calc/camera_frame.h"

#include "calc/precise_orientation.h"
#include "geometry/conversions.h"
#include "geometry/quaternion.h"

CCameraFrame CameraFrame(const CAxisAngle& orientation) {
    const CQuaternion q(CAxisAngle(ScaledToUnitRange(orientation.axis), orientation.angle));
    return {Rotate(CVector3(0.0, 0.0, -1.0), q), Rotate(CVector3(0.0, 1.0, 0.0), q)};
}

bool HasAxis(const CAxisAngle& orientation) {
    const CVector3& a = orientation.axis;
    return !(a.x == 0.0 && a.y == 0.0 && a.z == 0.0);
}
