// An Xvfb of the test's own on a free display number, stopped when the object goes.
#pragma once

#include <string>

#include "tests/ui/child_process.h"

class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits, at most timeoutMs, until it tells its display number.
    bool Start(int timeoutMs, std::string* error);
    // ":N", once started.
    std::string Display() const { return ":" + std::to_string(m_display); }

private:
    ChildProcess m_process;
    int m_display = -1;
};
