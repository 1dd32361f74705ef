// A modal dialog the window manager minimized or hid would leave every window below it
// ignoring the user with no way back: once this has run, activating or clicking such a
// window brings the dialog back instead.
#pragma once

// Watches the application's windows; safe to call again, it watches once per application.
void KeepModalDialogsReachable();
