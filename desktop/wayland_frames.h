// What a Wayland compositor offers for window frames, asked once before Qt starts.
#pragma once

// Who draws the frames: a compositor that offers server-side decorations (KDE Plasma) draws
// them itself; where none is offered (GNOME, weston) each client draws its own.
enum class WaylandFrames {
    kNotAsked,            // no compositor was asked (not on Wayland, or it did not answer)
    kDrawnByCompositor,
    kLeftToClients,
};

struct WaylandAnswer {
    bool reached = false;  // the compositor's socket accepted the connection
    WaylandFrames frames = WaylandFrames::kNotAsked;
};

// Connects to the compositor the way libwayland-client finds it (WAYLAND_DISPLAY, else
// wayland-0, under XDG_RUNTIME_DIR) and reads its list of globals, giving up after a few
// seconds when it accepts but never answers. A connection handed over in WAYLAND_SOCKET counts
// as reached and is not asked: asking on it would take it from Qt.
WaylandAnswer AskWaylandCompositor();
