// The program's entry point: starts Qt, names the application from the version
// information, and hands over to the application object.
#include <QApplication>

#include "platform/resource_module.h"
#include "platform/win_app.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (const VersionInfo* version = AfxGetResourceHandle()->version) {
        QApplication::setApplicationVersion(QString::fromLatin1(version->version));
    }
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    if (app->m_pszAppName != nullptr) QApplication::setApplicationName(QString::fromLocal8Bit(app->m_pszAppName));
    // Lets the desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ovix.Ovix"));
    if (!app->InitInstance()) return 0;
    return QApplication::exec();
}
