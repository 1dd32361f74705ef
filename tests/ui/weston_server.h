// A nested weston of the test's own: a Wayland compositor drawn in a window of an X server
// (the test's Xvfb), with a runtime directory of its own that goes when the object goes.
#pragma once

#include <string>

#include "tests/ui/child_process.h"

class WestonServer {
public:
    WestonServer() = default;
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;
    ~WestonServer();

    // Starts weston on xDisplay with an output of width x height at the X screen's top left,
    // and waits, at most timeoutMs, until its socket takes connections.
    bool Start(const std::string& xDisplay, int width, int height, int timeoutMs, std::string* error);
    // What a client needs to find this compositor, and nothing of the X server.
    EnvChanges ClientEnv() const;
    const std::string& Socket() const { return m_socket; }

private:
    ChildProcess m_process;
    std::string m_runtimeDir;
    std::string m_socket;
};
