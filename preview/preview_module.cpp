// The Preview as a module the calculator loads on first use (preview.cpp), so that Coin and GL
// are loaded only when a picture is asked for, not at every start of the window.
#include <QPointer>

#include "platform/caption_bar.h"
#include "preview/preview_window.h"

namespace {

QPointer<CPreviewWindow> g_preview;

}  // namespace

extern "C" __attribute__((visibility("default"))) void OvixShowPreview(QWidget* calculator, const char* position,
                                                                    const char* target, const char* up,
                                                                    bool drawOwnCaptions, const char* scene) {
    // This module has its own copy of the platform layer's caption: tell it what the program
    // decided at start-up.
    SetDrawOwnCaptions(drawOwnCaptions);
    const bool first = g_preview.isNull();
    if (first) g_preview = new CPreviewWindow(calculator);
    g_preview->SetCamera(position, target, up);
    g_preview->show();
    g_preview->raise();
    g_preview->activateWindow();
    if (*scene != '\0') {
        g_preview->OpenScene(QString::fromLocal8Bit(scene));
    } else if (first) {
        g_preview->ReopenLastScene();
    }
}

extern "C" __attribute__((visibility("default"))) int OvixPreviewDigits() {
    return g_preview.isNull() || !g_preview->isVisible() ? 2 : g_preview->CalculatorDigits();
}

extern "C" __attribute__((visibility("default"))) bool OvixPreviewShortNumbers() {
    return !g_preview.isNull() && g_preview->isVisible() && g_preview->CalculatorShortNumbers();
}

extern "C" __attribute__((visibility("default"))) void OvixUpdatePreview(const char* position, const char* target,
                                                                      const char* up) {
    if (!g_preview.isNull()) g_preview->SetCamera(position, target, up);
}
