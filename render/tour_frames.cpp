#include "render/tour_frames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "args/command_line.h"
#include "camera/tour_path.h"
#include "camera/tour_keys.h"
#include "render/egl_offscreen.h"
#include "render/gl_on_thread.h"
#include "render/frame_workers.h"
#include "render/image.h"
#include "render/output_files.h"
#include "render/render_camera.h"
#include "render/scene_renderer.h"
#include "render/picture_size.h"
#include "render/video_encoder.h"
#include "text/printable.h"

namespace {

const char kUsage[] =
    "usage: ovix-cli --tour KEYS --render-frames DIR [--duration S] [--loop] [--even-time] [--fps N]\n"
    "                [--size WxH] [--fov ANGLE] [--scene FILE] [--video OUT.mp4] [--force]\n";

struct CFramesOptions {
    std::string keys;  // empty: standard input
    std::string folder;
    std::string scene;
    std::string video;
    double duration = 10.0;
    double fps = 25.0;
    bool loop = false;
    bool evenTime = false;
    bool force = false;  // a frame or video name that holds a file of another kind is replaced too
    bool strict = false;  // a key where the calculator would guess is an error
    int width = 640;
    int height = 480;
    double fieldOfView = std::numbers::pi / 4;
};

bool ReadNumber(std::string_view text, double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Empty on success, else what is wrong; status 2 for the command line, 1 for a value.
std::string Parse(int argc, char** argv, CFramesOptions& options, int& status) {
    status = 2;
    const CCommandLine line = ReadCommandLine(argc, argv);
    if (!line.error.empty()) return line.error;
    if (std::string problem = line.OptionOutOfMode(); !problem.empty()) return problem;
    bool tour = false;
    std::vector<std::string> inputs;
    for (const CArgument& argument : line.arguments) {
        if (argument.option == nullptr) {
            inputs.emplace_back(argument.value);
            continue;
        }
        const std::string_view name = argument.option->name;
        const std::string_view value = argument.value;
        if (name == "--tour") {
            tour = true;
        } else if (name == "--loop") {
            options.loop = true;
        } else if (name == "--even-time") {
            options.evenTime = true;
        } else if (name == "--force") {
            options.force = true;
        } else if (name == "--render-frames") {
            if (value.empty()) return "--render-frames needs a folder";
            options.folder = value;
        } else if (name == "--duration") {
            if (!ReadNumber(value, options.duration) || !(options.duration > 0)) {
                status = 1;
                return "--duration: expected a positive number of seconds, got '" + std::string(value) + "'";
            }
        } else if (name == "--fps") {
            if (!ReadNumber(value, options.fps) || !(options.fps > 0) || options.fps > 1000) {
                return "--fps: expected frames a second, more than 0 and at most 1000, got '" + std::string(value) + "'";
            }
        } else if (name == "--size") {
            if (!ReadPictureSize(value, options.width, options.height)) {
                return "--size: expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPictureSide) + ", got '" + std::string(value) + "'";
            }
        } else if (name == "--fov") {
            if (!ReadNumber(value, options.fieldOfView) || !(options.fieldOfView > 0 && options.fieldOfView < std::numbers::pi)) {
                return "--fov: expected an angle in radians, more than 0 and less than pi, got '" + std::string(value) + "'";
            }
        } else if (name == "--scene") {
            options.scene = value;
        } else if (name == "--strict") {
            options.strict = true;
        } else if (name == "--video") {
            if (value.empty()) return "--video needs a file name";
            options.video = value;
        }
    }
    if (!tour) return "--render-frames goes with --tour KEYS";
    // The frames are counted in a long long, the end one too: 2^63 and past would wrap.
    if (!(options.duration * options.fps < 0x1p63)) {
        status = 1;
        return "--duration times --fps is 2^63 frames or more, more than can be counted";
    }
    if (inputs.size() > 1) return "--tour takes at most one FILE";
    if (!inputs.empty()) options.keys = inputs[0];
    return {};
}

[[noreturn]] void Leave(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// The frame's name in the folder, frame0001.png for k = 0.
std::string FrameName(const CFramesOptions& options, int digits, long long k) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame%0*lld.png", digits, k + 1);
    return options.folder + name;
}

// Whether path is the tour's keys file (by another name too), which no output replaces either,
// --force or not.
bool IsKeysFile(const CFramesOptions& options, const std::string& path) {
    struct stat keys {}, other {};
    return !options.keys.empty() && ::stat(options.keys.c_str(), &keys) == 0 && ::stat(path.c_str(), &other) == 0 &&
           keys.st_dev == other.st_dev && keys.st_ino == other.st_ino;
}

// Empty when every frame's name and the video's may be written, else the line that says why
// not: none is a file the scene reads, a link, or a file of another kind (without --force).
std::string RefuseOutputs(const CFramesOptions& options, int digits, long long count, const std::vector<std::string>& read) {
    COutputRules frame;
    frame.force = options.force;
    frame.named = false;  // our names in the user's folder
    for (long long k = 0; k < count; ++k) {
        const std::string name = FrameName(options, digits, k);
        std::string why = RefuseOutput(name, frame, read);
        if (why.empty() && IsKeysFile(options, name)) why = "it is the tour's keys file";
        if (!why.empty()) return "--render-frames " + name + ": " + why + "; nothing drawn";
    }
    if (options.video.empty()) return {};
    COutputRules video;
    video.kind = EOutputKind::Video;
    video.force = options.force;
    std::string why = RefuseOutput(options.video, video, read);
    if (why.empty() && IsKeysFile(options, options.video)) why = "it is the tour's keys file";
    if (!why.empty()) return "--video " + options.video + ": " + why + "; nothing drawn";
    return {};
}

// Draws frames first, first + stride ... below count, with the context current. Each frame is
// compressed, synced and renamed on a thread of its own while the next ones are drawn: a few in
// flight at once, so that waiting for the disk (each frame's fsync) overlaps the drawing, and at
// most 64 MiB of pictures held. Frames are reported done in order.
void DrawFrames(CSceneRenderer& renderer, CEglOffscreen& gl, const CTourPath& path, const CFramesOptions& options,
                long long steps, long long count, int digits, long long first, long long stride, CFrameSink& sink) {
    const std::size_t stride3 = static_cast<std::size_t>(options.width) * 3;
    const std::size_t bytes = stride3 * static_cast<std::size_t>(options.height);
    const std::size_t inFlight = std::clamp<std::size_t>((std::size_t{64} << 20) / std::max<std::size_t>(bytes, 1), 1, 4);
    // One picture being drawn and one for each frame in flight.
    std::vector<std::vector<std::uint8_t>> pictures(inFlight + 1, std::vector<std::uint8_t>(bytes));
    struct CWriting {
        long long k;
        std::future<std::string> result;  // empty, or what went wrong
    };
    std::deque<CWriting> writing;
    const auto finishOldest = [&] {
        CWriting oldest = std::move(writing.front());
        writing.pop_front();
        const std::string failed = oldest.result.get();
        if (!failed.empty()) {
            // The others end first, so that no frame is renamed into place after the failure
            // removed the frames done; they count as done and go with them.
            for (CWriting& other : writing) {
                if (other.result.get().empty()) sink.Done(other.k);
            }
            writing.clear();
            sink.Fail(oldest.k, 2, failed);
        }
        sink.Done(oldest.k);
    };
    std::size_t slot = 0;
    for (long long k = first; k < count && sink.Wanted(k); k += stride) {
        const CTourKey at = path.At(static_cast<double>(k) / static_cast<double>(steps));
        renderer.Draw(MakeRenderCamera(at.position, at.target, at.up, options.fieldOfView), options.width, options.height);
        if (k == 0) {
            for (const std::string& message : renderer.TakeMessages()) sink.Say(message);
        }
        std::vector<std::uint8_t>& picture = pictures[slot];
        slot = (slot + 1) % pictures.size();
        gl.ReadBand(0, options.height, picture.data());
        // The next picture's slot is free once the oldest write is finished.
        if (writing.size() >= inFlight) finishOldest();
        writing.push_back({k, std::async(std::launch::async, [&options, &picture, digits, stride3, k] {
            const std::string frame = FrameName(options, digits, k);
            // The picture is held lowest row first, as GL reads it: rows top .. top + count - 1
            // lie together, in the order a band wants them.
            const auto readBand = [&](int top, int rows, std::uint8_t* rgb) {
                const std::size_t low = static_cast<std::size_t>(options.height - top - rows);
                std::memcpy(rgb, picture.data() + low * stride3, static_cast<std::size_t>(rows) * stride3);
            };
            // Written beside and renamed: a frame that is there is whole.
            std::string error;
            if (!WritePng(options.width, options.height, readBand, frame, false, error)) {
                return "cannot write " + frame + ": " + error;
            }
            return std::string();
        })});
    }
    while (!writing.empty()) finishOldest();
}

// The frames drawn here, in this process: its progress and failures go straight to the user,
// and a failure takes the frames done with it.
class CHereSink : public CFrameSink {
public:
    CHereSink(std::function<void(long long)> progress, std::function<std::string(long long)> frameName)
        : m_progress(std::move(progress)), m_frameName(std::move(frameName)) {}
    bool Wanted(long long) override { return true; }
    void Done(long long k) override {
        m_framesDone.push_back(k);
        m_progress(++m_done);
    }
    void Say(const std::string& line) override { std::fprintf(stderr, "ovix-cli: %s\n", line.c_str()); }
    [[noreturn]] void Fail(long long, int status, const std::string& line) override {
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        std::fprintf(stderr, "%sovix-cli: %s\n", terminal && m_done > 0 ? "\n" : "", line.c_str());
        for (const long long k : m_framesDone) ::unlink(m_frameName(k).c_str());
        Leave(status);
    }

private:
    long long m_done = 0;
    std::vector<long long> m_framesDone;
    std::function<void(long long)> m_progress;
    std::function<std::string(long long)> m_frameName;
};

}  // namespace

bool WantsTourFrames(int argc, const char* const* argv) { return ReadCommandLine(argc, argv).mode == kFramesMode; }

int RunTourFrames(int argc, char** argv) {
    CFramesOptions options;
    int usageStatus = 2;
    const std::string problem = Parse(argc, argv, options, usageStatus);
    if (!problem.empty()) {
        std::fprintf(stderr, "ovix-cli: %s\n%s", problem.c_str(), usageStatus == 2 ? kUsage : "");
        return usageStatus;
    }
    // The folder is checked before anything is drawn: a missing one is said at once.
    struct stat folder {};
    const bool found = ::stat(options.folder.c_str(), &folder) == 0;
    if (!found || !S_ISDIR(folder.st_mode)) {
        std::fprintf(stderr, "ovix-cli: --render-frames: cannot write into %s: %s\n", options.folder.c_str(),
                     found ? "not a folder" : std::strerror(errno));
        return 2;
    }
    std::vector<CTourKey> keys;
    std::vector<long long> lines;
    if (const int status = ReadTourKeys(options.keys, options.strict, keys, lines,
                                        [](const std::string& line) { std::fprintf(stderr, "ovix-cli: %s\n", line.c_str()); }); status != 0) return status;
    const CTourPath path(std::move(keys), options.evenTime);

    // duration x fps frames at t = k / fps; without --loop the end is drawn as well.
    const long long steps = std::max(1LL, std::llround(options.duration * options.fps));
    const long long count = options.loop ? steps : steps + 1;
    const int digits = std::max(4, static_cast<int>(std::to_string(count).size()));
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    const auto progress = [&](long long frame) {
        if (!terminal) return;
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double left = spent / static_cast<double>(frame) * static_cast<double>(count - frame);
        std::fprintf(stderr, "\rframe %lld of %lld, %.0f s left ", frame, count, std::ceil(left));
        if (frame == count) std::fputc('\n', stderr);
    };
    const char* platform = std::getenv("OVIX_EGL_PLATFORM");
    CSceneRenderer::PrepareEnvironment();
    // The scene's size on disk stands for its work (a gzip file's, or its Inlines', is more).
    struct stat sceneFile {};
    const long long sceneBytes =
        !options.scene.empty() && ::stat(options.scene.c_str(), &sceneFile) == 0 ? sceneFile.st_size : 0;
    const int workers =
        FrameWorkersFor(count, static_cast<long long>(options.width) * options.height, sceneBytes);

    if (workers > 1) {
        // The scene is read once, here, before any thread or GL context exists; each worker
        // makes its own context and draws every workers-th frame.
        CSceneRenderer renderer;
        renderer.KeepSceneCompiled();
        std::string error;
        if (!options.scene.empty() && !renderer.LoadFile(options.scene, error)) {
            std::fprintf(stderr, "ovix-cli: %s\n", error.c_str());
            Leave(1);
        }
        if (const std::string refused = RefuseOutputs(options, digits, count, renderer.FilesRead()); !refused.empty()) {
            std::fprintf(stderr, "ovix-cli: %s\n", Printable(refused).c_str());
            Leave(2);
        }
        const int status = RunFrameWorkers(
            workers,
            [&](CFrameSink& sink, int index) {
                CEglOffscreen gl;
                std::string glError;
                if (!gl.Create(options.width, options.height, platform ? platform : "", glError)) {
                    sink.Fail(-1, 2, "--render-frames: " + glError);
                }
                DrawFrames(renderer, gl, path, options, steps, count, digits, index, workers, sink);
            },
            progress, [&](long long k) { return FrameName(options, digits, k); });
        if (status != 0) Leave(status);
    } else {
        // As for one picture: the GL context is made on a thread of its own while this one
        // reads the scene. Every way out below is Leave(), which does not wait for that thread.
        CEglOffscreen gl;
        CGlOnThread glMaker(gl, options.width, options.height, platform ? platform : "");
        CSceneRenderer renderer;
        renderer.KeepSceneCompiled();
        std::string error;
        const bool loaded = options.scene.empty() || renderer.LoadFile(options.scene, error);
        std::string glError;
        if (!glMaker.Take(glError)) {
            std::fprintf(stderr, "ovix-cli: --render-frames: %s\n", glError.c_str());
            Leave(2);
        }
        if (!loaded) {
            std::fprintf(stderr, "ovix-cli: %s\n", error.c_str());
            Leave(1);
        }
        if (const std::string refused = RefuseOutputs(options, digits, count, renderer.FilesRead()); !refused.empty()) {
            std::fprintf(stderr, "ovix-cli: %s\n", Printable(refused).c_str());
            Leave(2);
        }
        CHereSink sink(progress, [&](long long k) { return FrameName(options, digits, k); });
        DrawFrames(renderer, gl, path, options, steps, count, digits, 0, 1, sink);
    }

    if (!options.video.empty()) {
        CVideoRequest video;
        video.out = options.video;
        video.folder = options.folder;
        video.digits = digits;
        video.count = count;
        video.fps = options.fps;
        video.width = options.width;
        video.height = options.height;
        if (const std::string failed = EncodeVideo(video); !failed.empty()) {
            std::fprintf(stderr, "ovix-cli: %s\n", Printable(failed).c_str());
            Leave(2);
        }
    }
    Leave(0);
}
