// Who draws a window's frame on Wayland, settled before Qt starts.
#pragma once

// A compositor that offers server-side decorations (KDE Plasma) draws the frame itself and
// leaves Qt alone. Where none is offered (GNOME, weston), Qt's own title bar would draw every
// box on every window; it is turned off and the dialogs draw their own caption instead. Does
// nothing when no compositor answers, or when the connection was handed over (WAYLAND_SOCKET):
// asking on it would take it from Qt.
void ChooseWaylandFrames();
