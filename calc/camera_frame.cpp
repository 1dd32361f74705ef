#include "calc/camera_frame.h"

#include "geometry/conversions.h"
#include "geometry/quaternion.h"

CCameraFrame CameraFrame(const CAxisAngle& orientation) {
    const CQuaternion q(orientation);
    return {Rotate(CVector3(0.0, 0.0, -1.0), q), Rotate(CVector3(0.0, 1.0, 0.0), q)};
}
