// `ovix-cli --render`: the picture is drawn by a helper program, ovix-render, so that ovix-cli
// loads no GL, Coin or image library for its other jobs.
#pragma once

#include "cli/render_request.h"

// Runs the helper with the same arguments but --timeout S (60 s by default) and returns its
// exit status: 2 when it cannot run, crashes or is still running at the deadline (then it is
// killed), each reported in one line. The signals sent to us are passed on to it; one that ends
// a process ends us too, by that signal, once the helper has gone. Nothing of the helper's
// process group outlives the call.
int RunRenderHelper(int argc, char** argv);
