/*
 * Asks the shared command-line reader for its mode and tests it against the renderer's modes.
 */
#include "cli/render_request.h"

#include "args/command_line.h"

bool WantsRender(int argc, const char* const* argv) {
    return (ReadCommandLine(argc, argv).mode & kRendererModes) != 0;
}
