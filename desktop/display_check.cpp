#include "desktop/display_check.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

#include "text/printable.h"

namespace {

// libxcb waits for the answer to its greeting without a limit, and a server that takes the
// connection but never answers would hold the program for ever.
constexpr auto kX11Deadline = std::chrono::seconds(3);

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string NoX11Why() {
    const std::string display = Env("DISPLAY");
    return display.empty() ? "DISPLAY is not set" : "no X server answers on DISPLAY=" + Printable(display);
}

// xcb_connect on a thread of its own, waited for until the deadline. A thread left behind
// stays blocked in its read until the process ends, which it then soon does.
xcb_connection_t* ConnectWithDeadline() {
    struct Attempt {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        xcb_connection_t* connection = nullptr;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const std::lock_guard lock(attempt->mutex);
        if (attempt->abandoned) {
            xcb_disconnect(connection);
            return;
        }
        attempt->connection = connection;
        attempt->finished = true;
        attempt->done.notify_one();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->done.wait_for(lock, kX11Deadline, [&] { return attempt->finished; })) {
        attempt->abandoned = true;
        return nullptr;
    }
    if (xcb_connection_has_error(attempt->connection) != 0) {
        xcb_disconnect(attempt->connection);
        return nullptr;
    }
    return attempt->connection;
}

bool CanReachX11() {
    // Qt would open the same connection a moment later; this one only asks whether it can.
    xcb_connection_t* connection = ConnectWithDeadline();
    if (connection != nullptr) xcb_disconnect(connection);
    return connection != nullptr;
}

bool IsWayland(std::string_view name) { return name.substr(0, 7) == "wayland"; }

std::vector<std::string> Split(const std::string& list, char separator) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string ChosenPlatform(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return argv[i + 1];
    }
    return Env("QT_QPA_PLATFORM");
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The names Qt's platform plugins answer to, from their metadata (the plugins are not loaded),
// in the folders Qt looks in. Qt itself reads the same metadata as it starts.
std::vector<std::string> KnownPlatforms() {
    QStringList folders;
    if (const std::string own = Env("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.empty()) {
        folders << QString::fromLocal8Bit(own);
    }
    for (const std::string& folder : Split(Env("QT_PLUGIN_PATH"), ':')) {
        folders << QString::fromLocal8Bit(folder) + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    std::vector<std::string> names;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const auto& key : meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray()) {
                names.push_back(Lower(key.toString().toStdString()));
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string Why(bool askedX11, bool askedWayland) {
    const std::string wayland = Env("WAYLAND_DISPLAY");
    std::string why;
    if (askedX11) why = NoX11Why();
    if (askedWayland) {
        if (!why.empty()) why += ", ";
        why += wayland.empty() ? "WAYLAND_DISPLAY is not set"
                               : "no Wayland compositor answers on WAYLAND_DISPLAY=" + Printable(wayland);
    }
    return why;
}

}  // namespace

xcb_connection_t* ConnectX11(std::string* whyNot) {
    xcb_connection_t* connection = Env("DISPLAY").empty() ? nullptr : ConnectWithDeadline();
    if (connection == nullptr) *whyNot = NoX11Why();
    return connection;
}

DisplayCheck CheckDisplay(int argc, char* argv[]) {
    const std::string chosen = ChosenPlatform(argc, argv);
    if (!chosen.empty()) {
        // Qt tries the listed platforms in turn; one it can start, or one we cannot probe
        // (offscreen, vnc, ...), is enough.
        bool askedX11 = false, askedWayland = false;
        std::vector<std::string> unknown, known;
        for (const std::string& name : Split(chosen, ';')) {
            // Name and arguments, as in "xcb:option".
            const std::string plugin = name.substr(0, name.find(':'));
            if (plugin == "xcb") {
                askedX11 = true;
                if (CanReachX11()) return {};
            } else if (IsWayland(plugin)) {
                askedWayland = true;
                if (const WaylandAnswer answer = AskWaylandCompositor(); answer.reached) return {{}, answer.frames};
            } else {
                // Without a plugin of that name Qt aborts with a page of text.
                if (known.empty()) known = KnownPlatforms();
                if (known.empty() || std::binary_search(known.begin(), known.end(), Lower(plugin))) return {};
                unknown.push_back(plugin);
            }
        }
        std::string why = askedX11 || askedWayland ? Why(askedX11, askedWayland) : "";
        if (!unknown.empty()) {
            std::string list;
            for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
            for (const std::string& name : unknown) {
                why += (why.empty() ? "" : ", ") + std::string("no Qt platform is called ") + Printable(name);
            }
            why += "; the known ones: " + list;
        }
        return {why};
    }

    // Qt goes to Wayland on its own only where the session says so (WAYLAND_DISPLAY), and then
    // before X11; the compositor is asked only then, so an X11 session never talks to one.
    if (!Env("WAYLAND_DISPLAY").empty()) {
        if (const WaylandAnswer answer = AskWaylandCompositor(); answer.reached) {
            // A compositor we can reach still serves when the X server does not.
            if (Env("DISPLAY").empty() || !CanReachX11()) setenv("QT_QPA_PLATFORM", "wayland", 1);
            return {{}, answer.frames};
        }
    }
    if (!Env("DISPLAY").empty() && CanReachX11()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return {};
    }
    return {Why(true, true)};
}
