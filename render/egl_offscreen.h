// A GL context of our own with no display: Mesa's EGL surfaceless platform (or EGL's device
// platform), drawing into a framebuffer object. Works over SSH and in CI.
#pragma once

#include <cstdint>
#include <string>

class CEglOffscreen {
public:
    CEglOffscreen() = default;
    CEglOffscreen(const CEglOffscreen&) = delete;
    CEglOffscreen& operator=(const CEglOffscreen&) = delete;
    ~CEglOffscreen();

    // Makes a compatibility-profile context current with a width x height framebuffer bound.
    // platform: "surfaceless", "device" or empty for the first that works. False with the
    // reason in error.
    bool Create(int width, int height, const std::string& platform, std::string& error);
    // Hands the context over to another thread: Release on the thread that made it, then
    // MakeCurrent on the one that draws. The framebuffer stays bound.
    void Release();
    bool MakeCurrent(std::string& error);
    // Rows of the bound framebuffer as 8-bit RGB, as a CBandReader wants them.
    void ReadBand(int top, int count, std::uint8_t* rgb) const;
    // Which EGL platform the context came from.
    const std::string& Platform() const { return m_platform; }

private:
    bool TryDisplay(void* display, std::string& error);

    void* m_display = nullptr;
    void* m_context = nullptr;
    unsigned m_framebuffer = 0;
    unsigned m_renderbuffers[2] = {0, 0};
    int m_width = 0;
    int m_height = 0;
    std::string m_platform;
};
