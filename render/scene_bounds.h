// `ovix-cli --scene FILE --bounds`: the box the scene's shapes fill, in the world's coordinates,
// so that a script can place a camera on a scene that has no Viewpoint.
#pragma once

#include <string>

// Reads the scene as a picture would (no GL is needed) and prints its box on standard output,
// as lines "min X Y Z", "max", "center", "size" or, with json, one JSON object of those four.
// The exit status: 0; 1 when the scene cannot be read or draws nothing; 2 when the output
// cannot be written. Messages go to standard error.
int PrintSceneBounds(const std::string& scene, bool json);
