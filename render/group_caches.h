// Coin gives each VRML group and separator a render cache list of its own at its first draw, with
// a callback for the GL context's end: for a scene of many groups (a PROTO of a thousand
// Transforms used a thousand times) that first draw was seconds of allocation on the thread that
// draws. The scene is drawn once (a picture) or kept whole from its second draw (the Preview), so
// the groups inside need no caches of their own.
#pragma once

class SoNode;

// Turns render caching off for every group and separator below root, root itself excepted; a
// node used in several places is visited once.
void DropInnerRenderCaches(SoNode* root);
