// Whether the window can open at all, asked before the toolkit starts: without a display Qt
// aborts with its plugin message, which tells a user on a terminal nothing useful.
#pragma once

#include <string>

#include "desktop/wayland_frames.h"

struct DisplayCheck {
    std::string whyNot;  // empty when the window can open
    // What the compositor offers, asked only when Qt will start on Wayland.
    WaylandFrames waylandFrames = WaylandFrames::kNotAsked;
};

// Looks at the platform Qt will use (-platform, QT_QPA_PLATFORM, else X11 or Wayland from the
// environment) and, for X11 and Wayland, tries to reach the server. When only one of the two
// answers and the user chose neither, QT_QPA_PLATFORM is set to that one so Qt does not try
// the other. On Wayland the one connection that asks also learns who draws the frames.
DisplayCheck CheckDisplay(int argc, char* argv[]);
