// Peer for ovix-cli --batch written the way an Eigen user would: the look-at rotation matrix
// (columns: the camera's x, y and z, z pointing back from the target), then AngleAxisd of it.
// Usage: eigen_peer FILE > OUT
#include <Eigen/Geometry>
#include <cstdio>

#include "camera_line.h"

int main(int argc, char** argv) {
    return RunPeer("eigen_peer", argc, argv, [](const double (&v)[9]) {
        const Eigen::Vector3d eye(v[0], v[1], v[2]), target(v[3], v[4], v[5]), up(v[6], v[7], v[8]);
        const Eigen::Vector3d z = (eye - target).normalized();
        const Eigen::Vector3d x = up.cross(z).normalized();
        const Eigen::Vector3d y = z.cross(x);
        Eigen::Matrix3d m;
        m << x, y, z;
        const Eigen::AngleAxisd r(m);
        const Eigen::Vector3d& a = r.axis();
        std::printf("Viewpoint { position %.2f %.2f %.2f orientation %.2f %.2f %.2f %.2f }\n",
                    v[0], v[1], v[2], a.x(), a.y(), a.z(), r.angle());
    });
}
