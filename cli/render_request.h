// Whether a command line asks ovix-cli for a picture, read alike by the builds that draw it and the
// one that does not.
#pragma once

#include <string_view>

// True when the command line asks for the renderer's work: --render, --render-all,
// --render-frames or --bounds as an option (not as another option's value, nor after "--").
bool WantsRender(int argc, const char* const* argv);
