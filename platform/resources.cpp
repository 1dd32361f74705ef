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
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

const char* FindImage(std::span<const ImageResource> images, LPCSTR name) {
    if (name == nullptr) return nullptr;
    const std::string wanted = ResourceName(name);
    for (const ImageResource& image : images) {
        if (strcasecmp(image.name, wanted.c_str()) == 0) return image.path;
    }
    return nullptr;
}

}  // namespace

HINSTANCE AfxGetResourceHandle() { return &g_resourceModule; }

const DialogTemplate* FindDialogTemplate(HINSTANCE hInstance, UINT id) {
    if (hInstance == nullptr) return nullptr;
    for (const DialogResource& dialog : hInstance->dialogs) {
        if (dialog.id == id) return dialog.dialog;
    }
    return nullptr;
}

const char* FindIconPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? FindImage(hInstance->icons, name) : nullptr;
}

const char* FindBitmapPath(HINSTANCE hInstance, LPCSTR name) {
    return hInstance ? FindImage(hInstance->bitmaps, name) : nullptr;
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (hInstance == nullptr || lpBuffer == nullptr || cchBufferMax <= 0) return 0;
    for (const StringResource& string : hInstance->strings) {
        if (string.id != uID) continue;
        const size_t length = std::min(std::strlen(string.text), static_cast<size_t>(cchBufferMax - 1));
        std::memcpy(lpBuffer, string.text, length);
        lpBuffer[length] = '\0';
        return static_cast<int>(length);
    }
    lpBuffer[0] = '\0';
    return 0;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    // Icons are shared, loaded once and never freed, so a handle stays good for the whole run.
    static std::map<std::string, std::unique_ptr<QIcon>> loaded;
    const char* path = FindIconPath(hInstance, lpIconName);
    if (path == nullptr) return nullptr;
    std::unique_ptr<QIcon>& icon = loaded[path];
    if (!icon) {
        auto fresh = std::make_unique<QIcon>(QString::fromUtf8(path));
        if (fresh->availableSizes().isEmpty()) return nullptr;
        icon = std::move(fresh);
    }
    return icon.get();
}
