#include "desktop/clipboard_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "desktop/display_check.h"

namespace {

bool HasX11ClipboardManager() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "CLIPBOARD_MANAGER";
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, sizeof kName - 1, kName);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t name = atom->atom;
    free(atom);
    if (name == XCB_ATOM_NONE) return false;  // never interned: nobody has claimed it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    const bool found = owner != nullptr && owner->owner != XCB_NONE;
    free(owner);
    return found;
}

// Starts this program again in the serving mode, in a session of its own and reparented to
// init by a double fork, so it is nobody's job or zombie.
void StartServer(const QByteArray& text) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    char platformName[] = "xcb";
    char name[] = "ovix";
    char option[sizeof kServeClipboardOption];
    std::copy(std::begin(kServeClipboardOption), std::end(kServeClipboardOption), option);
    char platformOption[] = "-platform";
    char* argv[] = {name, option, platformOption, platformName, nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        dup2(fds[0], STDIN_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(self, argv);
        _exit(127);
    }
    close(fds[0]);
    if (child < 0) {
        close(fds[1]);
        return;
    }
    waitpid(child, nullptr, 0);  // it forks once and ends at once

    std::signal(SIGPIPE, SIG_IGN);  // a server that failed to start must not fail the exit
    for (qsizetype written = 0; written < text.size();) {
        const ssize_t put = write(fds[1], text.constData() + written, static_cast<size_t>(text.size() - written));
        if (put <= 0) break;
        written += put;
    }
    close(fds[1]);
}

}  // namespace

void KeepClipboardAfterExit() {
    // On Wayland the compositor keeps the selection when its owner goes (weston does, as GNOME
    // and KDE do), and it refuses, without a word, a selection from a client that had no
    // input: a server there could not take the clipboard, nor learn that it had not.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard() || HasX11ClipboardManager()) return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (!text.isEmpty()) StartServer(text.toUtf8());
}

int ServeClipboard(int argc, char* argv[]) {
    std::string input;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            input.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (input.empty() || !CheckDisplay(argc, argv).whyNot.empty()) return 1;

    QGuiApplication application(argc, argv);
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another program took the clipboard: a newer server, or anything the user copied.
    QObject::connect(clipboard, &QClipboard::changed, &application, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
    });
    clipboard->setText(text, QClipboard::Clipboard);
    return QGuiApplication::exec();
}
