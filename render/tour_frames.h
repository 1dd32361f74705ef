// `ovix-cli --tour KEYS --render-frames DIR`: every frame of a tour drawn in this one process, so
// that the GL context and the scene are made once.
#pragma once

// True when the arguments ask for frames: --render-frames as an option.
bool WantsTourFrames(int argc, const char* const* argv);
// Draws the frames and returns the exit status: 0; 1 for a wrong key, option value or scene;
// 2 when a frame cannot be written (then no part of that frame is left) or there is no GL.
int RunTourFrames(int argc, char** argv);
