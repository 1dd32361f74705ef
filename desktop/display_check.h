// Whether the window can open at all, asked before the toolkit starts: without a display Qt
// aborts with its plugin message, which tells a user on a terminal nothing useful.
#pragma once

#include <string>

#include "desktop/wayland_frames.h"

struct xcb_connection_t;

struct DisplayCheck {
    std::string whyNot;  // empty when the window can open; one line, control characters escaped
    // What the compositor offers, asked only when Qt will start on Wayland.
    WaylandFrames waylandFrames = WaylandFrames::kNotAsked;
};

// Looks at the platform Qt will use (-platform, QT_QPA_PLATFORM, else X11 or Wayland from the
// environment) and, for X11 and Wayland, tries to reach the server. When only one of the two
// answers and the user chose neither, QT_QPA_PLATFORM is set to that one so Qt does not try
// the other. On Wayland the one connection that asks also learns who draws the frames. A
// platform no installed Qt plugin provides is named with the ones that are.
DisplayCheck CheckDisplay(int argc, char* argv[]);

// A connection to the X server of DISPLAY, or nullptr when there is none or it does not finish
// its greeting within a few seconds; *whyNot then says which, in one line.
xcb_connection_t* ConnectX11(std::string* whyNot);
