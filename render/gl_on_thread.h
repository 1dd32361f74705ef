// The GL context made on a thread of its own while the caller reads the scene: Mesa's start and
// Coin's read of a file overlap instead of following each other.
#pragma once

#include <string>
#include <thread>

#include "render/egl_offscreen.h"

class CGlOnThread {
public:
    // Starts making gl's context (as CEglOffscreen::Create) on a new thread.
    CGlOnThread(CEglOffscreen& gl, int width, int height, const std::string& platform);
    CGlOnThread(const CGlOnThread&) = delete;
    CGlOnThread& operator=(const CGlOnThread&) = delete;
    ~CGlOnThread();

    // Waits for it and makes the context current on the calling thread. False with the reason
    // in error.
    bool Take(std::string& error);

private:
    CEglOffscreen& m_gl;
    bool m_made = false;
    std::string m_error;
    std::thread m_maker;
};
