// The one check of a node's DEF name, wherever a name is given: a batch line's DEF, --add --def.
#pragma once

#include <string>
#include <string_view>

// Empty when name suits both VRML and X3D's XML; else what is wrong, naming it (escaped).
std::string NameProblem(std::string_view name);
