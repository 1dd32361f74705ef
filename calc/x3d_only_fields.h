// The Viewpoint fields only X3D has, as the options that ask for them: what a VRML97 Viewpoint
// cannot hold, said the one way for a printed line and for a scene that is VRML97.
#pragma once

// The first of those asked for, as "--ortho: VRML97 has no OrthoViewpoint"; null when none is.
const char* VrmlLacksField(bool ortho, bool nearDistance, bool farDistance, bool viewAll);
