// X3D 4's materials in the forms VRML97 has, before an X3D scene is written out as VRML97:
// UnlitMaterial as a Material that only glows (or, with its texture, no Material: VRML97 draws
// that texture unlit), PhysicalMaterial as the Phong Material nearest to it, and the texture a
// material names (baseTexture, diffuseTexture, emissiveTexture of UnlitMaterial) as its
// Appearance's texture when the Appearance has none. What VRML97 cannot carry (the other texture
// fields, their mappings) is left for the writer to name.
#pragma once

#include "scene/vrml97/x3d_tree.h"

// xml: child nodes with no containerField are in their node's usual field.
void TranslateX3d4Materials(CNode& root, bool xml);
