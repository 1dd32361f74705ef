// The program's resources as the layer finds them: dialog templates and strings as data,
// icons and bitmaps as image files compiled in with Qt's resource system. The program defines
// the one g_resourceModule (in res/); the layer only reads it. The Windows build compiles the same
// data into a resource script, and finds its resources with the system's own calls.
#pragma once

#include <span>

#include "platform/dialog_template.h"
#include "platform/win_types.h"

// The program's resource handle.
HINSTANCE AfxGetResourceHandle();

#ifndef _WIN32

struct DialogResource {
    UINT id;
    const DialogTemplate* dialog;
};

struct StringResource {
    UINT id;
    const char* text;
};

// An image resource: its name ("COPYU", or "#128" for a numbered one), the Qt resource path
// of the file holding it, and optionally the same picture drawn at twice the size for screens
// at 200% (for an icon, its largest size doubled).
struct ImageResource {
    const char* name;
    const char* path;
    const char* path2x = nullptr;
};

// The version resource: the version as numbers, then its string block.
struct VersionInfo {
    const char* version;  // "1.0.0.1"
    const char* fileVersion;
    const char* productVersion;
    const char* fileDescription;
    const char* companyName;
    const char* legalCopyright;
    const char* internalName;
    const char* productName;
    const char* originalFilename;
};

struct ResourceModule {
    std::span<const DialogResource> dialogs;
    std::span<const StringResource> strings;
    std::span<const ImageResource> icons;
    std::span<const ImageResource> bitmaps;
    const VersionInfo* version;
};

extern const ResourceModule g_resourceModule;

const DialogTemplate* FindDialogTemplate(HINSTANCE hInstance, UINT id);
// The Qt resource path of an icon or bitmap, or nullptr when there is none by that name.
const char* FindIconPath(HINSTANCE hInstance, LPCSTR name);
const char* FindBitmapPath(HINSTANCE hInstance, LPCSTR name);
// The same for the drawing at twice the size; nullptr when it has none.
const char* FindIcon2xPath(HINSTANCE hInstance, LPCSTR name);
const char* FindBitmap2xPath(HINSTANCE hInstance, LPCSTR name);

// True when a screen's pixels are smaller than the 100% images were drawn for: the drawings at
// twice the size then look better scaled down (for 125% or 150%) than the 100% ones enlarged.
bool WantsDoubleSizeImages(double devicePixelRatio);

// Copies string uID into buffer (at most cchBufferMax - 1 characters and a terminating zero);
// returns the number of characters copied, 0 when there is no such string.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// Loads an icon of the program's resources; the handle stays valid for the whole run.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

#endif  // _WIN32
