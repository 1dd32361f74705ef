// `ovix-cli --render`: the picture is drawn by a helper program, ovix-render, so that ovix-cli
// loads no GL, Coin or image library for its other jobs.
#pragma once

// True when the command line asks for a picture (--render before any "--").
bool WantsRender(int argc, const char* const* argv);
// Runs the helper with the same arguments and returns its exit status (2 when it cannot run
// or ends by a signal, which is reported in one line).
int RunRenderHelper(int argc, char** argv);
