/*
 * Opens an EGL display with no window system, trying Mesa's surfaceless platform and then each EGL
 * device, and makes a desktop OpenGL compatibility context current on it. Drawing goes into a
 * framebuffer object with a colour renderbuffer and a depth-stencil renderbuffer. TryDisplay
 * stores the display and context only when it succeeds, and the destructor tears them down in
 * reverse order. Release and MakeCurrent pass the one context between threads, and ReadBand must
 * run where that context is current.
 */
#include "render/egl_offscreen.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string_view>

namespace {

// Matches whole space-separated names, not prefixes: in the list "A AB", the name "AB" fails on
// "A", then matches the rest "AB", while "ABC" matches nothing. A null list matches nothing.
bool HasExtension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const auto end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// eglGetError reads and clears the thread's last error, so it is called once per message.
std::string EglErrorText() {
    char text[32];
    std::snprintf(text, sizeof text, "EGL error 0x%04x", static_cast<unsigned>(eglGetError()));
    return text;
}

}  // namespace

// The GL objects are deleted before the context is unbound and destroyed, and the display is
// terminated last. m_display is set only together with m_context.
CEglOffscreen::~CEglOffscreen() {
    if (m_display == nullptr) return;
    if (m_context != nullptr) {
        if (m_framebuffer != 0) {
            glDeleteFramebuffers(1, &m_framebuffer);
            glDeleteRenderbuffers(2, m_renderbuffers);
        }
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    eglTerminate(m_display);
}

// Only when every step succeeds are the display and context stored. Each later failing step
// terminates the display it initialised and writes its reason, so Create can move on to the next
// display with the members unchanged.
bool CEglOffscreen::TryDisplay(void* displayHandle, std::string& error) {
    EGLDisplay display = displayHandle;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "cannot open it (" + EglErrorText() + ")";
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        error = "no surfaceless desktop OpenGL";
        return false;
    }
    EGLConfig config = nullptr;
    // With EGL_KHR_no_config_context, the context is made with no config, since nothing is drawn
    // to an EGL surface. Otherwise, any config that renders desktop OpenGL is accepted.
    if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                 EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count == 0) {
            eglTerminate(display);
            error = "no OpenGL config";
            return false;
        }
    }
    // Coin draws with the fixed-function pipeline: a compatibility profile.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "cannot make a context (" + EglErrorText() + ")";
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    m_display = display;
    m_context = context;
    return true;
}

// Tries surfaceless and then each device, skipping a platform that the request does not name, and
// stops once m_context is set. Every reason is gathered in problems, for example "no offscreen
// OpenGL (surfaceless: not offered; device: no OpenGL config)".
bool CEglOffscreen::Create(int width, int height, const std::string& platform, std::string& error) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    std::string problems;
    auto note = [&](const char* name, const std::string& why) {
        problems += problems.empty() ? "" : "; ";
        problems += std::string(name) + ": " + why;
    };

    if ((platform.empty() || platform == "surfaceless") && m_context == nullptr) {
        std::string why = "not offered";
        if (getPlatformDisplay && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
            TryDisplay(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), why)) {
            m_platform = "surfaceless";
        } else {
            note("surfaceless", why);
        }
    }
    if ((platform.empty() || platform == "device") && m_context == nullptr) {
        std::string why = "not offered";
        auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (getPlatformDisplay && queryDevices && HasExtension(clientExtensions, "EGL_EXT_platform_device") &&
            queryDevices(8, devices, &count)) {
            for (EGLint i = 0; i < count && m_context == nullptr; ++i) {
                if (TryDisplay(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr), why)) {
                    m_platform = "device";
                }
            }
        }
        if (m_context == nullptr) note("device", why);
    }
    // A platform name other than these two runs neither branch, so it is reported as unknown
    // instead.
    if (m_context == nullptr) {
        error = platform.empty() || platform == "surfaceless" || platform == "device"
                    ? "no offscreen OpenGL (" + problems + ")"
                    : "unknown EGL platform '" + platform + "'";
        return false;
    }

    m_width = width;
    m_height = height;
    // Both renderbuffers are the full width x height. The framebuffer stays bound from here on, so
    // drawing and glReadPixels both use it.
    glGenRenderbuffers(2, m_renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                " is incomplete";
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

void CEglOffscreen::Release() {
    if (m_display != nullptr) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool CEglOffscreen::MakeCurrent(std::string& error) {
    if (m_context == nullptr || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        error = "cannot make the context current (" + EglErrorText() + ")";
        return false;
    }
    return true;
}

void CEglOffscreen::ReadBand(int top, int count, std::uint8_t* rgb) const {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so a band starting top rows from the top begins at m_height
    // - top - count. For example, with 240 rows, top 0 and count 16 read GL rows 224 to 239,
    // stored bottom row first. An alignment of 1 packs each row as exactly 3 x m_width bytes.
    glReadPixels(0, m_height - top - count, m_width, count, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
