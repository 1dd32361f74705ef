// The program's entry point: checks that a display is there and who draws the frames, starts Qt, names the application
// from the version information, and hands over to the application object.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "desktop/clipboard_server.h"
#include "desktop/display_check.h"
#include "platform/caption_bar.h"
#include "platform/command_line.h"
#include "platform/quiet_start.h"
#include "platform/resource_module.h"
#include "platform/win_app.h"

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], kServeClipboardOption) == 0) return ServeClipboard(argc, argv);
    // --help, --version and a wrong option are answered before any display is looked for.
    if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
    const DisplayCheck display = CheckDisplay(argc, argv);
    if (const std::string& why = display.whyNot; !why.empty()) {
        std::fprintf(stderr,
                     "ovix: cannot open a display (%s); in a terminal, ovix-cli \"0 0 10\" \"0 0 0\" \"0 1 0\" "
                     "prints the same line.\n",
                     why.c_str());
        return 1;
    }
    ChooseCaptions(display.waylandFrames);

    std::optional<CQuietStart> quiet(std::in_place);
    QApplication application(argc, argv);
    quiet.reset();
    if (const VersionInfo* version = AfxGetResourceHandle()->version) {
        QApplication::setApplicationVersion(QString::fromLatin1(version->version));
    }
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    if (app->m_pszAppName != nullptr) QApplication::setApplicationName(QString::fromLocal8Bit(app->m_pszAppName));
    // Lets the desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ovix.Ovix"));
    const int status = app->InitInstance() ? QApplication::exec() : 0;
    KeepClipboardAfterExit();
    // Debian's Qt 6.4 Wayland client now and then deadlocks while tearing its connection down
    // (the display waits for its event thread, which waits for it), and the process would stay
    // with its window gone. Nothing is left to save: end here and let the system close the
    // connection.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
