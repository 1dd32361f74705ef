// Peer for ovix-cli --batch written the way a glm user would: quatLookAtRH of the view
// direction and up, then the quaternion's axis and angle.
// Usage: glm_peer FILE > OUT
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "camera_line.h"

int main(int argc, char** argv) {
    return RunPeer("glm_peer", argc, argv, [](const double (&v)[9]) {
        const glm::dvec3 eye(v[0], v[1], v[2]), target(v[3], v[4], v[5]), up(v[6], v[7], v[8]);
        glm::dquat q = glm::quatLookAtRH(glm::normalize(target - eye), up);
        if (q.w < 0) q = -q;  // angle in [0, pi]
        const glm::dvec3 a = glm::axis(q);
        std::printf("Viewpoint { position %.2f %.2f %.2f orientation %.2f %.2f %.2f %.2f }\n",
                    v[0], v[1], v[2], a.x, a.y, a.z, glm::angle(q));
    });
}
