/*
 * Loads the Preview from a shared library and forwards the calculator's calls to it. Module opens
 * the library once and keeps the outcome, a failure and its message included, for the rest of the
 * run. Only ShowPreview triggers loading. The other calls use a module already loaded and
 * otherwise do nothing, return 2 or return false.
 */
#include "preview/preview.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <climits>

#include "platform/caption_bar.h"

namespace {

using ShowFunction = void (*)(QWidget*, const char*, const char*, const char*, bool, const char*);
using UpdateFunction = void (*)(const char*, const char*, const char*);
using DigitsFunction = int (*)();
using ShortNumbersFunction = bool (*)();

struct PreviewModule {
    ShowFunction show = nullptr;
    UpdateFunction update = nullptr;
    DigitsFunction digits = nullptr;
    // PreviewShortNumbers reads false without it.
    ShortNumbersFunction shortNumbers = nullptr;  // optional
    std::string error;
};

// Installed, the module is in the library folder's ovix/; in the build folder, beside the program.
std::string ModulePath() {
    char self[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the string. The erase
    // keeps the trailing slash, so /a/b/ovix gives /a/b/.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(length));
    dir.erase(dir.rfind('/') + 1);
    const std::string beside = dir + "ovix-preview.so";
    return ::access(beside.c_str(), R_OK) == 0 ? beside : dir + OVIX_PREVIEW_MODULE_FROM_BIN;
}

PreviewModule* g_module = nullptr;  // loaded on first use, never unloaded

PreviewModule& Module() {
    if (g_module != nullptr) return *g_module;
    // Created before the load is tried, so a failure is not retried and each later ShowPreview
    // reports the same error.
    g_module = new PreviewModule;
    const std::string path = ModulePath();
    // RTLD_NOW resolves every symbol at load, so unmet dependencies fail here rather than at a
    // first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        g_module->error = why ? why : path + ": cannot be loaded";
        return *g_module;
    }
    g_module->show = reinterpret_cast<ShowFunction>(::dlsym(handle, "OvixShowPreview"));
    g_module->update = reinterpret_cast<UpdateFunction>(::dlsym(handle, "OvixUpdatePreview"));
    g_module->digits = reinterpret_cast<DigitsFunction>(::dlsym(handle, "OvixPreviewDigits"));
    g_module->shortNumbers = reinterpret_cast<ShortNumbersFunction>(::dlsym(handle, "OvixPreviewShortNumbers"));
    // Lacking any required entry point, all three are cleared, so every caller treats the module
    // as absent.
    if (g_module->show == nullptr || g_module->update == nullptr || g_module->digits == nullptr) {
        g_module->show = nullptr;
        g_module->update = nullptr;
        g_module->digits = nullptr;
        g_module->error = path + ": not Ovix's Preview";
    }
    return *g_module;
}

}  // namespace

void InstallPreviewShortcut(HWND calculator, std::function<void()> open) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F3), calculator);
    QObject::connect(shortcut, &QShortcut::activated, calculator, std::move(open));
}

void OpenPreviewWhenShown(HWND calculator, std::function<void()> open) {
    // Runs open on the next turn of the event loop; the call is dropped if the calculator is
    // destroyed first.
    QTimer::singleShot(0, calculator, std::move(open));
}

void ShowPreview(HWND calculator, const std::string& position, const std::string& target, const std::string& up,
                 const std::string& scene) {
    PreviewModule& module = Module();
    if (module.show == nullptr) {
        QMessageBox::warning(calculator, QStringLiteral("Ovix"),
                             QStringLiteral("The Preview cannot be shown: %1").arg(QString::fromStdString(module.error)));
        return;
    }
    module.show(calculator, position.c_str(), target.c_str(), up.c_str(), DrawsOwnCaptions(), scene.c_str());
}

void UpdatePreview(const std::string& position, const std::string& target, const std::string& up) {
    // Nothing to draw into before the Preview was first opened.
    if (g_module != nullptr && g_module->update != nullptr) {
        g_module->update(position.c_str(), target.c_str(), up.c_str());
    }
}

int PreviewDigits() {
    return g_module != nullptr && g_module->digits != nullptr ? g_module->digits() : 2;
}

bool PreviewShortNumbers() {
    // Checking digits as well makes a rejected library read false even though its optional pointer
    // was kept.
    return g_module != nullptr && g_module->digits != nullptr && g_module->shortNumbers != nullptr &&
           g_module->shortNumbers();
}
