// ovix-cli --web and --serve: a page for a scene, and the server that lets a browser open it.
#pragma once

#include "cli/options.h"
#include "cli/output.h"

// The exit status: 0, 1 for a scene that cannot be read, 2 for a folder that cannot be written.
int RunWeb(const CCliOptions& options, COutput& output);
// Serves until Ctrl-C: 0 then, 2 when it cannot serve.
int RunServe(const CCliOptions& options, COutput& output);
