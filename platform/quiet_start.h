// While Qt starts: Qt asks for the runtime directory (is this a Flatpak?) whatever the platform,
// and warns on standard error when XDG_RUNTIME_DIR is unset, which on X11 is no fault at all.
#pragma once

#include <QtGlobal>

// Drops that one warning while it lives; every other message goes where it went before.
class CQuietStart {
public:
    CQuietStart();
    ~CQuietStart();
    CQuietStart(const CQuietStart&) = delete;
    CQuietStart& operator=(const CQuietStart&) = delete;
};
