// Whether a command line asks ovix-cli for a picture, read alike by the builds that draw it and the
// one that does not.
#pragma once

#include <string_view>

// True when the command line asks for a picture (--render before any "--").
bool WantsRender(int argc, const char* const* argv);
// Options of ovix-cli that take a value: the value is not an option itself.
bool RenderOptionTakesValue(std::string_view arg);
