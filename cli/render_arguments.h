// What ovix-cli itself checks of a --render command line before it starts the renderer: an
// option given twice, and the camera, read as every ovix-cli camera is (--strict is ovix-cli's,
// so it is taken out of the arguments the renderer gets).
#pragma once

// -1 when the renderer may go ahead (argv, null-terminated, has lost --strict for a picture of
// one camera);
// else the exit status, the messages written: 2 for a usage error, 1 for a camera that failed.
int CheckRenderArguments(int argc, char** argv);
