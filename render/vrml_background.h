// VRML97's Background as browsers draw it: a sky of skyColor at skyAngle from the zenith and a
// ground of groundColor at groundAngle from the nadir, on a sphere about the viewer, turned with
// the Background's parents but never moved, and behind every shape whatever its place in the file;
// over the sky and ground, the cube of its six pictures (frontUrl ... bottomUrl) about the viewer.
#pragma once

// Once, after SoDB::init and before the first scene is read: Coin then makes each Background
// it reads one that draws so.
void PrepareVrmlBackground();
