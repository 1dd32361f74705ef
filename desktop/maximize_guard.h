// A window whose styles have no maximize box, kept from being maximized anyway.
#pragma once

class QWidget;

// Qt's Wayland title bar (Debian's Qt 6.4) draws a maximize button on every window, whatever
// its flags. Pressing it on a fixed-size window made weston end the program with a protocol
// error: it answers with its full size, which the window then does not take. The guard lets
// the window take that size for a moment and brings it straight back to its own. Where the
// compositor draws no frames the dialogs now draw their own caption, without that button, but
// Qt's title bar still comes back when the compositor could not be asked (a connection handed
// over in WAYLAND_SOCKET), and a compositor may still ask any window to maximize.
void GuardAgainstMaximize(QWidget* window);
