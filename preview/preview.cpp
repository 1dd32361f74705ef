#include "preview/preview.h"

#include <QPointer>
#include <QShortcut>

#include "preview/preview_window.h"

namespace {

QPointer<CPreviewWindow> g_preview;

}  // namespace

void InstallPreviewShortcut(HWND calculator, std::function<void()> open) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F3), calculator);
    QObject::connect(shortcut, &QShortcut::activated, calculator, std::move(open));
}

void ShowPreview(HWND calculator, const std::string& position, const std::string& target, const std::string& up) {
    if (g_preview.isNull()) g_preview = new CPreviewWindow(calculator);
    UpdatePreview(position, target, up);
    g_preview->show();
    g_preview->raise();
    g_preview->activateWindow();
}

void UpdatePreview(const std::string& position, const std::string& target, const std::string& up) {
    if (!g_preview.isNull()) g_preview->SetCamera(position, target, up);
}
