#include "desktop/clipboard_server.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "desktop/display_check.h"

namespace {

// A Viewpoint line is a few hundred bytes; this is only a bound for a stray input.
constexpr std::size_t kMaxText = 1 << 20;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
    free(reply);
    return owner;
}

bool HasX11ClipboardManager(xcb_connection_t* connection) {
    // Never interned: nobody has claimed it.
    const xcb_atom_t name = Atom(connection, "CLIPBOARD_MANAGER", true);
    return name != XCB_ATOM_NONE && SelectionOwner(connection, name) != XCB_NONE;
}

xcb_window_t NewWindow(xcb_connection_t* connection, uint32_t eventMask) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

// The X server time at which Qt took the clipboard, which it gives as the TIMESTAMP target,
// asked on a connection of our own while Qt's event loop runs to answer. 0 when the clipboard
// is no longer Qt's (another program copied since) or no answer comes.
xcb_timestamp_t OwnClipboardTime(xcb_connection_t* qt) {
    const xcb_atom_t clipboard = Atom(qt, "CLIPBOARD");
    // Windows of this connection have ids of its own range.
    const xcb_setup_t* setup = xcb_get_setup(qt);
    const auto ours = [&](xcb_window_t window) {
        return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
    };
    const xcb_window_t owner = SelectionOwner(qt, clipboard);
    if (!ours(owner)) return 0;

    std::string why;
    xcb_connection_t* connection = ConnectX11(&why);
    if (connection == nullptr) return 0;
    const xcb_window_t window = NewWindow(connection, XCB_EVENT_MASK_NO_EVENT);
    const xcb_atom_t property = Atom(connection, "OVIX_CLIPBOARD_TIME");
    xcb_convert_selection(connection, window, clipboard, Atom(connection, "TIMESTAMP"), property, XCB_CURRENT_TIME);
    xcb_flush(connection);

    xcb_timestamp_t time = 0;
    QEventLoop loop;
    QSocketNotifier readable(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    const auto takeEvents = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                if (notify->property == property) {
                    xcb_get_property_reply_t* value = xcb_get_property_reply(
                        connection, xcb_get_property(connection, 1, window, property, XCB_ATOM_INTEGER, 0, 1), nullptr);
                    if (value != nullptr && value->format == 32 && xcb_get_property_value_length(value) == 4) {
                        time = *static_cast<const uint32_t*>(xcb_get_property_value(value));
                    }
                    free(value);
                }
                loop.quit();
            }
            free(event);
        }
        if (xcb_connection_has_error(connection) != 0) loop.quit();
    };
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, takeEvents);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    xcb_disconnect(connection);
    // Still the owner it was when asked: the time is that of the last change.
    return SelectionOwner(qt, clipboard) == owner ? time : 0;
}

// Starts this program again in the serving mode, in a session of its own and reparented to
// init by a double fork, so it is nobody's job or zombie.
void StartServer(const QByteArray& text, xcb_timestamp_t since) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    char name[] = "ovix";
    char option[sizeof kServeClipboardOption];
    std::copy(std::begin(kServeClipboardOption), std::end(kServeClipboardOption), option);
    std::string time = std::to_string(since);
    char* argv[] = {name, option, time.data(), nullptr};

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

int Fail(const std::string& why) {
    std::fprintf(stderr, "ovix: %s: %s\n", kServeClipboardOption, why.c_str());
    return 1;
}

// Reads all of standard input into *text; the reason in one line when it cannot.
std::string ReadText(std::string* text) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            text->append(buffer, static_cast<size_t>(got));
            if (text->size() > kMaxText) return "the text on standard input is longer than 1 MiB";
        } else if (got == 0) {
            return text->empty() ? "standard input is empty: there is no text to keep" : "";
        } else if (errno != EINTR) {
            return std::string("cannot read standard input: ") + std::strerror(errno);
        }
    }
}

// The window took the clipboard at `since`; the server takes it with that same time, which
// the X server refuses if anyone took it later (the user copied something in the meantime).
// No time (started by hand): now.
class Server {
public:
    Server(xcb_connection_t* connection, std::string text) : m_connection(connection), m_text(std::move(text)) {}

    // False when the clipboard is already someone else's.
    bool Claim(xcb_timestamp_t since) {
        m_window = NewWindow(m_connection, XCB_EVENT_MASK_PROPERTY_CHANGE);
        m_clipboard = Atom(m_connection, "CLIPBOARD");
        m_targets = Atom(m_connection, "TARGETS");
        m_timestamp = Atom(m_connection, "TIMESTAMP");
        m_utf8 = Atom(m_connection, "UTF8_STRING");
        m_utf8Mime = Atom(m_connection, "text/plain;charset=utf-8");
        m_text8 = Atom(m_connection, "TEXT");
        m_plainMime = Atom(m_connection, "text/plain");
        // One request carries the text; xcb asks for big requests, so 1 MiB fits on any server
        // that has them (Xorg, Xvfb, Xwayland).
        m_maxBytes = uint64_t{xcb_get_maximum_request_length(m_connection)} * 4;
        m_time = since != XCB_CURRENT_TIME ? since : Now();
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, m_time);
        return SelectionOwner(m_connection, m_clipboard) == m_window;
    }

    // Until another program takes the clipboard, or the X server goes.
    void Serve() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            bool lost = false;
            if (type == XCB_SELECTION_CLEAR) {
                lost = reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == m_clipboard;
            } else if (type == XCB_SELECTION_REQUEST) {
                Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            }
            free(event);
            if (lost) return;
        }
    }

private:
    // The server's time now, from the notice of a change to our own window's property.
    xcb_timestamp_t Now() {
        const xcb_atom_t property = Atom(m_connection, "OVIX_CLIPBOARD_TIME");
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(m_connection);
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const bool notify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const xcb_timestamp_t time = notify ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            free(event);
            if (notify) return time;
        }
        return XCB_CURRENT_TIME;
    }

    bool Ascii() const {
        for (const char c : m_text) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        }
        return true;
    }

    void Answer(const xcb_selection_request_event_t& request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_NONE;
        // Older clients leave the property to the owner.
        const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        const bool current = request.selection == m_clipboard &&
                             (request.time == XCB_CURRENT_TIME || request.time >= m_time);
        const bool fits = m_text.size() + 32 <= m_maxBytes;
        const xcb_atom_t target = request.target;
        if (!current) {
        } else if (target == m_targets) {
            std::vector<xcb_atom_t> targets = {m_targets, m_timestamp, m_utf8, m_utf8Mime};
            if (Ascii()) targets.insert(targets.end(), {XCB_ATOM_STRING, m_text8, m_plainMime});
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(targets.size()), targets.data());
            notify.property = property;
        } else if (target == m_timestamp) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32,
                                1, &m_time);
            notify.property = property;
        } else if (fits && (target == m_utf8 || target == m_utf8Mime ||
                            (Ascii() && (target == XCB_ATOM_STRING || target == m_text8 || target == m_plainMime)))) {
            const xcb_atom_t type = target == m_text8 ? xcb_atom_t{XCB_ATOM_STRING} : target;
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                static_cast<uint32_t>(m_text.size()), m_text.data());
            notify.property = property;
        }
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    std::string m_text;
    xcb_window_t m_window = XCB_NONE;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    uint64_t m_maxBytes = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE, m_targets = XCB_ATOM_NONE, m_timestamp = XCB_ATOM_NONE,
               m_utf8 = XCB_ATOM_NONE, m_utf8Mime = XCB_ATOM_NONE, m_text8 = XCB_ATOM_NONE,
               m_plainMime = XCB_ATOM_NONE;
};

}  // namespace

void KeepClipboardAfterExit() {
    // On Wayland the compositor keeps the selection when its owner goes (weston does, as GNOME
    // and KDE do), and it refuses, without a word, a selection from a client that had no
    // input: a server there could not take the clipboard, nor learn that it had not.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard() || HasX11ClipboardManager(x11->connection())) return;
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (text.isEmpty()) return;
    if (const xcb_timestamp_t since = OwnClipboardTime(x11->connection()); since != 0) StartServer(text.toUtf8(), since);
}

int ServeClipboard(int argc, char* argv[]) {
    // Started from the window, it would otherwise hold the window's other descriptors open
    // (a pipe its caller waits on) for as long as it serves.
    close_range(3, ~0U, 0);

    xcb_timestamp_t since = XCB_CURRENT_TIME;
    if (argc > 2) {
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (errno != 0 || end == argv[2] || *end != '\0' || value > UINT32_MAX) {
            return Fail("TIME must be an X server time, a whole number");
        }
        since = static_cast<xcb_timestamp_t>(value);
    }
    std::string text;
    if (const std::string why = ReadText(&text); !why.empty()) return Fail(why);

    std::string why;
    xcb_connection_t* connection = ConnectX11(&why);
    if (connection == nullptr) return Fail("cannot open a display (" + why + ")");
    Server server(connection, std::move(text));
    // Someone copied after the window did: theirs is newer, nothing is left to keep.
    if (server.Claim(since)) server.Serve();
    xcb_disconnect(connection);
    return 0;
}
