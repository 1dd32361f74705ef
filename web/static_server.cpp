/*
 * Serves one folder's files over HTTP on the loopback interface until an ending signal stops it.
 * ServeFolder accepts connections and gives each to a detached thread running Answer, and a shared
 * atomic counter caps how many run at once. Answer reads one request, asks FileForRequest for a
 * path inside the folder, and sends headers and, for GET, the file's bytes. Each connection gets
 * one answer and is then closed.
 */
#include "web/static_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The size check runs before each recv of up to 4096 bytes, so the request can pass this limit by
// one buffer before it is refused.
constexpr std::size_t kMaxRequest = 16 << 10;  // the request line and headers
constexpr int kMaxConnections = 64;
constexpr int kIdleSeconds = 30;               // a connection that sends nothing is closed

// Raised by the accepting thread and lowered by each connection's thread when it ends.
std::atomic<int> connections{0};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path without its query, percent-escapes undone; false for a NUL or a broken escape.
bool DecodePath(std::string_view raw, std::string& out) {
    // The query is cut off before decoding, so an escaped %3F stays part of the name. For example,
    // /a%20b.html?x=1 gives /a b.html.
    raw = raw.substr(0, raw.find_first_of("?#"));
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // An escape needs two hex digits, so a trailing %4 fails. %00 decodes to NUL, which
            // the check below refuses.
            if (i + 2 >= raw.size()) return false;
            const int high = HexDigit(raw[i + 1]), low = HexDigit(raw[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE. A partial
        // send drops what went and loops.
        const ssize_t put = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

void SendStatus(int fd, const char* status) {
    const std::string body = std::string(status) + "\n";
    SendAll(fd, std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void Answer(int fd, const std::string& folder) {
    // A silent or stalled client makes recv or send fail after 30 seconds, so the thread ends
    // instead of waiting for ever.
    timeval idle{kIdleSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    std::string request;
    char buffer[4096];
    // Reads only up to the blank line after the headers. A close, an error or a timeout before
    // that ends the answer with no reply.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (request.size() > kMaxRequest) return SendStatus(fd, "431 Request Header Fields Too Large");
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // "GET /x.html HTTP/1.1" splits at its first two spaces into method GET and target /x.html.
    const std::string_view line(request.data(), request.find("\r\n"));
    const std::size_t space = line.find(' '), second = line.find(' ', space + 1);
    if (space == std::string_view::npos || second == std::string_view::npos) return SendStatus(fd, "400 Bad Request");
    const std::string_view method = line.substr(0, space), target = line.substr(space + 1, second - space - 1);
    if (method != "GET" && method != "HEAD") return SendStatus(fd, "405 Method Not Allowed");
    const std::string file = FileForRequest(folder, std::string(target));
    if (file.empty()) return SendStatus(fd, "404 Not Found");
    // O_NOFOLLOW plus fstat on the open descriptor check the file actually opened, not the path
    // checked earlier. O_NONBLOCK keeps open from waiting if the path has become a FIFO.
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (in >= 0) ::close(in);
        return SendStatus(fd, "404 Not Found");
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(ContentTypeOf(file)) +
                       "\r\nContent-Length: " + std::to_string(info.st_size) +
                       "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    bool ok = SendAll(fd, head);
    // HEAD gets the same headers as GET but no body.
    for (off_t left = info.st_size; ok && method == "GET" && left > 0;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        ok = SendAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)));
        left -= got;
    }
    ::close(in);
}

}  // namespace

// Returns a canonical path strictly inside canonicalFolder, or empty for anything refused.
// canonicalFolder must be a realpath result with no trailing slash. The folder itself is refused,
// as is a target that does not start with a slash.
std::string FileForRequest(const std::string& canonicalFolder, const std::string& requestPath) {
    std::string path;
    if (requestPath.empty() || requestPath.front() != '/' || !DecodePath(requestPath, path)) return {};
    // No step up, whatever the links say afterwards.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    // For example, / becomes /index.html.
    if (path.back() == '/') path += "index.html";
    char resolved[PATH_MAX];
    const std::string full = canonicalFolder + path;
    // realpath resolves every link, so a link leading out of the folder fails the prefix test. A
    // missing file fails here.
    if (::realpath(full.c_str(), resolved) == nullptr) return {};
    const std::string inside(resolved);
    if (!inside.starts_with(canonicalFolder + "/")) return {};
    struct stat info {};
    if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return inside;
}

// The first table ending that matches the lowercased name wins: Scene.X3D gives model/x3d+xml and
// a.x3d.gz gives application/gzip.
const char* ContentTypeOf(const std::string& name) {
    static constexpr std::pair<std::string_view, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
        {".webp", "image/webp"}, {".woff2", "font/woff2"}, {".wrl", "model/vrml"}, {".x3dv", "model/x3d-vrml"},
        {".x3d", "model/x3d+xml"}, {".gz", "application/gzip"}, {".wrz", "application/gzip"},
        {".x3dz", "application/gzip"}, {".x3dvz", "application/gzip"}, {".txt", "text/plain; charset=utf-8"},
        {".md", "text/plain; charset=utf-8"}, {".xml", "application/xml"}, {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"}, {".ogg", "audio/ogg"}, {".mp4", "video/mp4"}, {".ktx2", "image/ktx2"}};
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [ending, type] : kTypes) {
        if (lower.ends_with(ending)) return type;
    }
    return "application/octet-stream";
}

// Returns 2 with *error set when setup fails, else 0 once stopped. With port 0 the system picks a
// port, and getsockname reads back the one actually bound.
int ServeFolder(const CServeRequest& request, std::string* error) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (::realpath(request.folder.c_str(), resolved) == nullptr || ::stat(resolved, &info) != 0) {
        *error = request.folder + ": " + std::strerror(errno);
        return 2;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = request.folder + ": not a folder";
        return 2;
    }
    const std::string folder(resolved);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this machine only
    address.sin_port = htons(static_cast<std::uint16_t>(request.port));
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = "127.0.0.1:" + std::to_string(request.port) + ": " + std::strerror(errno);
        if (listener >= 0) ::close(listener);
        return 2;
    }
    // The ending signals reach this thread only while it waits, so none is lost between a
    // check and the wait; the connections' threads never get them.
    sigset_t ending, before, waiting;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    // ppoll unblocks exactly the ending signals for the wait and restores the blocking mask when
    // it returns.
    waiting = before;
    for (const int signal : kEndingSignals) sigdelset(&waiting, signal);
    request.listening("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    for (;;) {
        pollfd watched{listener, POLLIN, 0};
        const int ready = ::ppoll(&watched, 1, nullptr, &waiting);
        if (ready < 0) {
            // Only an interrupted wait with a stop requested ends the loop; any other wake goes
            // back to waiting.
            if (errno == EINTR && request.stopRequested()) break;
            continue;
        }
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // fetch_add returns the count before this connection, so the 65th concurrent one sees 64,
        // undoes its increment and is closed.
        if (connections.fetch_add(1) >= kMaxConnections) {
            connections.fetch_sub(1);
            ::close(client);
            continue;
        }
        // The thread copies the socket and the folder text, and it alone closes the socket and
        // lowers the count.
        std::thread([client, folder] {
            Answer(client, folder);
            ::close(client);
            connections.fetch_sub(1);
        }).detach();
    }
    ::close(listener);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return 0;
}
