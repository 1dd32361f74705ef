// Which Up a chosen camera is given, so that steering from it keeps the world level: the world's
// up wherever that draws the same picture, the camera's own only where it is rolled.
#pragma once

#include "geometry/vector3.h"

// The Up for a camera looking along direction with up above it: worldUp where the picture is the
// same with it, up where it is not. The same picture means up has no roll: it lies in the plane of
// the view and worldUp, on worldUp's side, within rollTolerance radians. A view within
// kPoleMargin of worldUp or its opposite keeps up, as does any input that is zero or not finite.
CVector3 LevelUp(const CVector3& direction, const CVector3& up, const CVector3& worldUp, double rollTolerance);

// The angle (radians, 0 to pi) between up and worldUp as the picture shows them: both seen across
// the view along direction. Nothing to measure (either along the view, or not finite) gives pi.
double Roll(const CVector3& direction, const CVector3& up, const CVector3& worldUp);

// The world's up for a scene whose first Viewpoint stands in a frame whose +y is frameUp in the
// world: that up where the frame stands the world on another axis (a model made with +z up,
// turned upright by quarter turns: frameUp along an axis within a millionth), else VRML's +y. A
// frame turned any other way is a camera placed by its Transform, as exporters write them, and
// says nothing about where the floor is.
CVector3 WorldUpOfFrame(const CVector3& frameUp);
