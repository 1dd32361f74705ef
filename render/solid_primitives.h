// VRML97's Box, Cone, Cylinder and Sphere are solid: their inner sides are never seen. Coin
// draws them two-sided, which only shows where they are see-through: a half-transparent box
// showed its back faces behind its front ones, half as transparent again as a browser draws it.
#pragma once

// Once, after SoDB::init(): the four primitives are drawn with their back faces culled.
void PrepareSolidPrimitives();
