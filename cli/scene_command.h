// ovix-cli --scene: list a scene's Viewpoints, aim one or add one, on standard output or in place.
#pragma once

#include "cli/options.h"
#include "cli/output.h"

// The exit status: 0, 1 for a fault of the input, 2 for one of the output or the system.
int RunScene(const CCliOptions& options, COutput& output);
