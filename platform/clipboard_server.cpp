#include "platform/clipboard_server.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/display_check.h"

namespace {

// On Wayland, a refusal this soon after taking the clipboard means the compositor may still
// hold the old owner's offer: try again a little later, a few times. An X server never
// refuses, so there losing the clipboard always means another program took it.
constexpr int kRefusedWithinMs = 500;
constexpr int kRetryDelayMs = 200;
constexpr int kMaxTries = 10;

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
// init by a double fork, so it is nobody's job or zombie. The pipe's write end stays open
// until this process ends when holdOpen is set: the server then knows the old owner is gone.
void StartServer(const QString& platform, const QByteArray& text, bool holdOpen) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    QByteArray platformName = platform.toLocal8Bit();
    char name[] = "ovix";
    char option[sizeof kServeClipboardOption];
    std::copy(std::begin(kServeClipboardOption), std::end(kServeClipboardOption), option);
    char platformOption[] = "-platform";
    char* argv[] = {name, option, platformOption, platformName.data(), nullptr};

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
    if (!holdOpen) close(fds[1]);
}

}  // namespace

void KeepClipboardAfterExit() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard()) return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (text.isEmpty()) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        if (!HasX11ClipboardManager()) StartServer(platform, text.toUtf8(), false);
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        StartServer(platform, text.toUtf8(), true);
    }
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
    if (input.empty() || !CheckDisplay(argc, argv).empty()) return 1;

    QGuiApplication application(argc, argv);
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool mayBeRefused = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QElapsedTimer sinceTaken;
    int tries = 0;
    const auto take = [&] {
        ++tries;
        sinceTaken.start();
        clipboard->setText(text, QClipboard::Clipboard);
    };
    QObject::connect(clipboard, &QClipboard::changed, &application, [&](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || clipboard->ownsClipboard()) return;
        if (mayBeRefused && sinceTaken.elapsed() < kRefusedWithinMs && tries < kMaxTries) {
            QTimer::singleShot(kRetryDelayMs, &application, take);
            return;
        }
        QCoreApplication::quit();
    });
    take();
    return QGuiApplication::exec();
}
