#include "platform/quiet_start.h"

#include <QString>
#include <cstdlib>

namespace {

QtMessageHandler previous = nullptr;

void DropRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only on X11: a Wayland client needs the directory, and its absence is worth a word there.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) &&
        qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb")) {
        return;
    }
    if (previous != nullptr) previous(type, context, message);
}

}  // namespace

CQuietStart::CQuietStart() { previous = qInstallMessageHandler(DropRuntimeDirWarning); }

CQuietStart::~CQuietStart() { qInstallMessageHandler(previous); }
