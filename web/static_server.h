// The little HTTP server behind ovix-cli --serve: a page folder on 127.0.0.1 only, so that a
// browser may load the runtime's parts (which it refuses from file://). It serves GET and HEAD
// of regular files inside the folder and nothing else: no "..", no symbolic link that leads out,
// no folder listing.
#pragma once

#include <functional>
#include <string>

struct CServeRequest {
    std::string folder;
    int port = 0;  // 0: a free one
    // Told the address once the server listens ("http://127.0.0.1:8000/").
    std::function<void(const std::string& address)> listening;
    // Asked after each signal that reaches the server: true ends it.
    std::function<bool()> stopRequested;
};

// Serves until stopRequested says so after SIGINT, SIGTERM or SIGHUP; 0 then, else 2 with *error
// set (the folder is not one, the port is taken...).
int ServeFolder(const CServeRequest& request, std::string* error);

// The file a request's path names inside the folder (canonical, a regular file), or empty: not
// there, not a regular file, outside the folder. The path as the request line gives it.
std::string FileForRequest(const std::string& canonicalFolder, const std::string& requestPath);
// The Content-Type a browser needs for a file of that name (module scripts must be JavaScript).
const char* ContentTypeOf(const std::string& name);
