/*
 * Makes the context on m_maker and releases it there, so that Take, once it has joined the thread,
 * can make it current on the caller's thread; a failure of either step is reported through error.
 */
#include "render/gl_on_thread.h"

CGlOnThread::CGlOnThread(CEglOffscreen& gl, int width, int height, const std::string& platform) : m_gl(gl) {
    m_maker = std::thread([this, width, height, platform] {
        m_made = m_gl.Create(width, height, platform, m_error);
        if (m_made) m_gl.Release();
    });
}

CGlOnThread::~CGlOnThread() {
    if (m_maker.joinable()) m_maker.join();
}

bool CGlOnThread::Take(std::string& error) {
    if (m_maker.joinable()) m_maker.join();
    if (!m_made || !m_gl.MakeCurrent(m_error)) {
        error = m_error;
        return false;
    }
    return true;
}
