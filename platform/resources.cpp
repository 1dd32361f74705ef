/*
 * Looks up the program's resources in g_resourceModule, which AfxGetResourceHandle hands out as
 * the HINSTANCE. Dialogs and strings are matched by number. Images are matched by name without
 * regard to case, after a numbered name is first turned into "#n" text. LoadIconA keeps each icon
 * it loads in a static map keyed by path for the whole run, and adds the drawing at twice the size
 * once, at first load, when the screen is finer.
 */
#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>

#include "platform/resource_module.h"

namespace {

// "#128" for a numbered resource, the name itself otherwise.
std::string ResourceName(LPCSTR name) {
    // The number sits in the pointer's low 16 bits: MAKEINTRESOURCEA(128) gives "#128", which
    // matches an ImageResource named "#128".
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

// Linear search in which the first matching name wins, so "copyu" finds "COPYU"; a null name finds
// nothing.
const ImageResource* FindImage(std::span<const ImageResource> images, LPCSTR name) {
    if (name == nullptr) return nullptr;
    const std::string wanted = ResourceName(name);
    for (const ImageResource& image : images) {
        if (strcasecmp(image.name, wanted.c_str()) == 0) return &image;
    }
    return nullptr;
}

const char* PathOf(const ImageResource* image) { return image ? image->path : nullptr; }
const char* Path2xOf(const ImageResource* image) { return image ? image->path2x : nullptr; }

}  // namespace

// Every lookup below takes this handle, and a null handle finds nothing.
HINSTANCE AfxGetResourceHandle() { return &g_resourceModule; }

const DialogTemplate* FindDialogTemplate(HINSTANCE hInstance, UINT id) {
    if (hInstance == nullptr) return nullptr;
    // When two entries share an id, the first one wins.
    for (const DialogResource& dialog : hInstance->dialogs) {
        if (dialog.id == id) return dialog.dialog;
    }
    return nullptr;
}

const char* FindIconPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? PathOf(FindImage(hInstance->icons, name)) : nullptr;
}

const char* FindBitmapPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? PathOf(FindImage(hInstance->bitmaps, name)) : nullptr;
}

const char* FindIcon2xPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? Path2xOf(FindImage(hInstance->icons, name)) : nullptr;
}

const char* FindBitmap2xPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? Path2xOf(FindImage(hInstance->bitmaps, name)) : nullptr;
}

// 1.25 or 1.5 gives true; exactly 1.0 gives false.
bool WantsDoubleSizeImages(double devicePixelRatio) { return devicePixelRatio > 1.0; }

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (hInstance == nullptr || lpBuffer == nullptr || cchBufferMax <= 0) return 0;
    for (const StringResource& string : hInstance->strings) {
        if (string.id != uID) continue;
        // Truncates: a 10-character string with cchBufferMax 4 copies 3 characters and returns 3.
        // The check above keeps cchBufferMax - 1 at 0 or more.
        const size_t length = std::min(std::strlen(string.text), static_cast<size_t>(cchBufferMax - 1));
        std::memcpy(lpBuffer, string.text, length);
        lpBuffer[length] = '\0';
        return static_cast<int>(length);
    }
    // With no match the buffer still holds an empty string.
    lpBuffer[0] = '\0';
    return 0;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    // Icons are shared, loaded once and never freed, so a handle stays good for the whole run.
    static std::map<std::string, std::unique_ptr<QIcon>> loaded;
    const char* path = FindIconPath(hInstance, lpIconName);
    if (path == nullptr) return nullptr;
    // The first use inserts an empty slot, and icons that share a path share one QIcon.
    std::unique_ptr<QIcon>& icon = loaded[path];
    if (!icon) {
        auto fresh = std::make_unique<QIcon>(QString::fromUtf8(path));
        // A path that yields no sizes returns nullptr and leaves the slot empty, so a later call
        // tries again.
        if (fresh->availableSizes().isEmpty()) return nullptr;
        // At 100% the icon keeps exactly its own sizes; a finer screen gets the larger drawing.
        const char* path2x = FindIcon2xPath(hInstance, lpIconName);
        // The ratio is read only here, so the icon keeps whatever it got at its first load.
        if (path2x != nullptr && WantsDoubleSizeImages(qApp->devicePixelRatio())) fresh->addFile(QString::fromUtf8(path2x));
        icon = std::move(fresh);
    }
    // The pointer stays valid because nothing ever resets or erases an entry of the static map.
    return icon.get();
}
