/*
 * Names the first X3D-only Viewpoint option given, checking them in the order ortho, near, far,
 * view-all, so when several are given only the first is reported.
 */
#include "calc/x3d_only_fields.h"

#include <utility>

const char* VrmlLacksField(bool ortho, bool nearDistance, bool farDistance, bool viewAll) {
    const std::pair<bool, const char*> x3dOnly[] = {{ortho, "--ortho: VRML97 has no OrthoViewpoint"},
                                                    {nearDistance, "--near: a VRML97 Viewpoint has no nearDistance"},
                                                    {farDistance, "--far: a VRML97 Viewpoint has no farDistance"},
                                                    {viewAll, "--view-all: a VRML97 Viewpoint has no viewAll"}};
    for (const auto& [given, problem] : x3dOnly) {
        if (given) return problem;
    }
    // Null means none of the four options was asked for.
    return nullptr;
}
