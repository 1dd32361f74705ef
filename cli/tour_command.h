// ovix-cli --tour: the animation through key cameras, on standard output or added to a scene.
#pragma once

#include "cli/options.h"
#include "cli/output.h"

// --tour [FILE]: 0; 1 for a wrong key or duration (nothing on standard output); 2 for a file that
// cannot be read or an output that cannot be written.
int RunTour(const CCliOptions& options, COutput& output);
// --scene FILE --add-tour KEYS [--in-place]: the same statuses, as for --add.
int RunAddTour(const CCliOptions& options, COutput& output);
