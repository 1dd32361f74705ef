// An openbox of the test's own on a given X display, with its default settings, stopped when
// the object goes.
#pragma once

#include <string>
#include <sys/types.h>

class OpenboxSession {
public:
    OpenboxSession() = default;
    OpenboxSession(const OpenboxSession&) = delete;
    OpenboxSession& operator=(const OpenboxSession&) = delete;
    ~OpenboxSession();

    // Starts openbox on display (":N") and waits, at most timeoutMs, until it manages windows.
    bool Start(const std::string& display, int timeoutMs, std::string* error);

private:
    pid_t m_pid = -1;
    std::string m_configHome;
};
