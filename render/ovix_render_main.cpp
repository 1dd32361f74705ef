// ovix-render: the picture behind `ovix-cli --render`. ovix-cli runs it with its own arguments,
// so that ovix-cli itself loads no GL, Coin or image library for its other jobs.
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/command_line.h"
#include "render/contact_sheet.h"
#include "render/egl_offscreen.h"
#include "render/gl_on_thread.h"
#include "render/image.h"
#include "render/open_guard.h"
#include "render/output_files.h"
#include "render/render_camera.h"
#include "render/scene_renderer.h"
#include "render/temporary_files.h"
#include "render/tour_frames.h"
#include "render/picture_size.h"
#include "render/scene_bounds.h"
#include "render/scene_camera.h"
#include "scene/model/scene_model_load.h"
#include "scene/model/viewpoint_pick.h"
#include "scene/read/inline_files.h"
#include "text/printable.h"

namespace {

const char kUsage[] =
    "usage: ovix-cli --render OUT.png [--size WxH] [--fov ANGLE | --ortho SIZE] [--scene FILE] [--view-all]\n"
    "                POSITION TARGET UP\n"
    "       ovix-cli --scene FILE [--viewpoint SEL] --render OUT.png [--size WxH] [--view-all]\n"
    "       ovix-cli --scene FILE --render-all OUT.png|DIR/ [--size WxH]\n"
    "       ovix-cli --scene FILE --bounds [--json]\n";

struct CRenderOptions {
    std::string out;
    int width = 640;
    int height = 480;
    double fieldOfView = std::numbers::pi / 4;
    std::string scene;
    std::string viewpoint;  // the camera is then this Viewpoint of the scene
    bool fovGiven = false;
    bool force = false;  // an existing file that is not a PNG is replaced too
    bool vet = false;    // the Preview's trial: read and draw, write nothing (see preview/)
    bool sizeGiven = false;
    std::string all;  // --render-all: every Viewpoint, into this sheet or folder
    std::optional<double> ortho;  // a parallel projection showing this height
    bool viewAll = false;  // the camera backed off along its view until the whole scene fits
    bool verbose = false;  // name all that was left out of the scene, also what no still shows
    std::vector<std::string> inputs;
};

// Empty on success, else what is wrong.
std::string Parse(int argc, char** argv, CRenderOptions& options) {
    const CCommandLine line = ReadCommandLine(argc, argv);
    if (!line.error.empty()) return line.error;
    if (line.mode != kRenderMode && line.mode != kRenderAllMode) {
        return "expected --render, --render-all or --render-frames, got " + std::string(ModeName(line.mode));
    }
    if (std::string problem = line.OptionOutOfMode(); !problem.empty()) return problem;
    for (const CArgument& argument : line.arguments) {
        if (argument.option == nullptr) {
            options.inputs.emplace_back(argument.value);
            continue;
        }
        const std::string_view name = argument.option->name;
        const std::string_view value = argument.value;
        // ovix-cli's own, read there: the deadline and the camera's strict check.
        if (name == "--timeout" || name == "--strict") continue;
        if (name == "--force" || name == "--vet" || name == "--view-all" || name == "--verbose") {
            (name == "--force" ? options.force : name == "--vet" ? options.vet
                                                 : name == "--view-all" ? options.viewAll : options.verbose) = true;
            continue;
        }
        if (name == "--render") {
            if (value.empty()) return "--render needs a file name";
            options.out = value;
        } else if (name == "--render-all") {
            if (value.empty()) return "--render-all needs a file or folder name";
            options.all = value;
        } else if (name == "--size") {
            options.sizeGiven = true;
            if (!ReadPictureSize(value, options.width, options.height)) {
                return "--size: expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPictureSide) + ", got '" + std::string(value) + "'";
            }
        } else if (name == "--fov") {
            double angle = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), angle);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
                !(angle > 0 && angle < std::numbers::pi)) {
                return "--fov: expected an angle in radians, more than 0 and less than pi, got '" +
                       std::string(value) + "'";
            }
            options.fieldOfView = angle;
            options.fovGiven = true;
        } else if (name == "--ortho") {
            double size = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() || !(size > 0) ||
                !std::isfinite(size)) {
                return "--ortho: expected the height to show, more than 0, got '" + std::string(value) + "'";
            }
            options.ortho = size;
        } else if (name == "--scene") {
            options.scene = value;
        } else if (name == "--viewpoint") {
            if (value.empty()) return "--viewpoint needs a number, a DEF name or a path through the Inlines (House/Door)";
            options.viewpoint = value;
        }
    }
    if (options.vet) {
        if (options.scene.empty()) return "--vet needs --scene FILE";
        options.out.clear();
    }
    if (!options.all.empty()) {
        if (options.scene.empty()) return "--render-all needs --scene FILE";
        if (!options.out.empty() || !options.viewpoint.empty() || options.fovGiven || !options.inputs.empty()) {
            return "--render-all takes only --scene and --size: each Viewpoint has its own camera";
        }
        return {};
    }
    if (!options.viewpoint.empty()) {
        if (options.scene.empty()) return "--viewpoint needs --scene FILE";
        if (options.fovGiven || options.ortho) {
            return "--fov and --ortho do not go with --viewpoint: the Viewpoint has its own";
        }
        if (!options.inputs.empty()) return "--viewpoint takes no POSITION, TARGET or UP";
        return {};
    }
    if (options.viewAll && options.scene.empty()) return "--view-all needs --scene FILE: it frames the scene";
    // No camera typed: the scene's own, its first Viewpoint or the one that shows it whole.
    if (options.inputs.empty() && !options.scene.empty()) {
        if (options.fovGiven || options.ortho) {
            return "--fov and --ortho go with a typed camera: the scene's own camera has its own";
        }
        return {};
    }
    if (options.fovGiven && options.ortho) return "--fov and --ortho do not go together";
    if (options.inputs.size() != 3) {
        return "--render expects POSITION, TARGET and UP, got " + std::to_string(options.inputs.size()) +
               (options.inputs.size() == 1 ? " argument" : " arguments");
    }
    return {};
}

// One line on standard error, safe for a terminal whatever the names in it.
void Say(const std::string& line) { std::fprintf(stderr, "ovix-cli: %s\n", Printable(line).c_str()); }

COutputRules PictureRules(const CRenderOptions& options) {
    COutputRules rules;
    rules.force = options.force;
    return rules;
}

// The picture is written and closed: end here, without taking down Coin, the GL context and
// the libraries under it one by one (a tenth of the run), which the exit does anyway.
[[noreturn]] void Leave(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // Started by ovix-cli or the Preview: ends with it, however it ends.
    if (const char* parent = std::getenv("OVIX_RENDER_PARENT")) {
        // SIGTERM, so that what it was writing goes with it (render/temporary_files.h).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (std::to_string(::getppid()) != parent) return 2;
    }
    // An interrupted run leaves no temporary file: set up before any thread or worker exists.
    RemoveTemporariesOnSignals();
    // A picture going to a pipe that closed is a failed write, said as one, not a crash.
    std::signal(SIGPIPE, SIG_IGN);
    // A tour's frames: one run for all of them.
    if (WantsTourFrames(argc, argv)) return RunTourFrames(argc, argv);
    if (const CCommandLine line = ReadCommandLine(argc, argv); line.mode == kBoundsMode) {
        const std::optional<std::string_view> scene = line.Value("--scene");
        std::string problem = line.error.empty() ? line.OptionOutOfMode() : line.error;
        if (problem.empty() && (!scene || scene->empty())) problem = "--bounds needs --scene FILE";
        if (problem.empty() && !line.Inputs().empty()) problem = "--bounds takes no POSITION, TARGET or UP";
        if (!problem.empty()) {
            std::fprintf(stderr, "ovix-cli: %s\n%s", Printable(problem).c_str(), kUsage);
            return 2;
        }
        GuardOpens(true);
        Leave(PrintSceneBounds(std::string(*scene), line.Has("--json")));
    }
    CRenderOptions options;
    const std::string problem = Parse(argc, argv, options);
    if (!problem.empty()) {
        std::fprintf(stderr, "ovix-cli: %s\n%s", Printable(problem).c_str(), kUsage);
        return 2;
    }
    // Before any work: never over the scene itself, nor over a file that is not a picture.
    if (!options.out.empty()) {
        const std::vector<std::string> scene = options.scene.empty() ? std::vector<std::string>{}
                                                                       : std::vector<std::string>{options.scene};
        if (const std::string why = RefuseOutput(options.out, PictureRules(options), scene); !why.empty()) {
            Say("--render " + options.out + ": " + why + "; not written");
            return 2;
        }
    }
    // Making the GL context is half the run (Mesa loads and sets up LLVM), and none of the rest
    // but drawing needs it: it is made on a thread of its own while this one reads the camera
    // and the scene into Coin, which stays on this thread. Every way out below is Leave(), which
    // does not wait for that thread.
    CSceneRenderer::PrepareEnvironment();
    const char* platform = std::getenv("OVIX_EGL_PLATFORM");
    if (!options.all.empty()) {
        CRenderAllRequest request;
        request.scene = options.scene;
        request.out = options.all;
        request.force = options.force;
        if (options.sizeGiven) {
            request.width = options.width;
            request.height = options.height;
        }
        request.platform = platform ? platform : "";
        Leave(RenderAll(request));
    }
    // Each run compiles llvmpipe's shaders anew (its disk cache keeps only some), and for one
    // picture LLVM's optimisation passes cost more than they save; the pixels are the same.
    // Environment variables are set before the thread below starts reading them.
    setenv("GALLIVM_PERF", "nopt", 0);
    CEglOffscreen gl;
    CGlOnThread glMaker(gl, options.width, options.height, platform ? platform : "");

    CRenderCamera camera;
    // No camera typed: the first Viewpoint, or else (once the scene is read) the whole scene.
    bool wholeScene = false;
    if (options.viewpoint.empty() && options.inputs.empty()) {
        CSceneModel model;
        std::string error;
        if (LoadScene(options.scene, model, &error) != 0) {
            Say(options.scene + error);
            Leave(1);
        }
        if (const std::optional<CViewpointPick> first = FirstViewpoint(model)) {
            camera = PickCamera(*first);
        } else {
            wholeScene = true;
        }
    } else if (!options.viewpoint.empty()) {
        // The Viewpoint's own world frame, read before any GL is made.
        CSceneModel model;
        CViewpointPick pick;
        std::string error;
        if (LoadScene(options.scene, model, &error) != 0) {
            Say(options.scene + error);
            Leave(1);
        }
        // Its selector may be a path through the Inlines (House/Door, 1.1); what is not followed
        // is said by the listing, not here.
        std::vector<std::string> notes;
        FollowInlines(model, &notes);
        if (FindViewpointPick(model, options.viewpoint, &pick, &error) != 0) {
            Say(options.scene + ": " + error);
            Leave(1);
        }
        camera = PickCamera(pick);
    } else {
        CVector3 points[3];
        const char* names[3] = {"position", "target", "up"};
        int status = 0;
        for (int i = 0; i < 3; ++i) {
            if (!points[i].Parse(options.inputs[i])) {
                std::fprintf(stderr, "ovix-cli: %s: expected three numbers\n", names[i]);
                status = 1;
            }
        }
        if (status != 0) Leave(status);
        camera = MakeRenderCamera(points[0], points[1], points[2], options.fieldOfView);
        camera.orthoHeight = options.ortho;
    }

    CSceneRenderer renderer;
    renderer.SetVerbose(options.verbose);
    std::string error;
    GuardOpens(true);
    const bool loaded = options.scene.empty() || renderer.LoadFile(options.scene, error);
    if (options.vet) {
        // What was read, read or not, for the Preview to read those very versions and no other.
        const std::string stamps = WriteCheckedFiles(renderer.FileStamps());
        if (std::fwrite(stamps.data(), 1, stamps.size(), stdout) != stamps.size() || std::fflush(stdout) != 0) Leave(2);
    }
    // Without GL nothing can be drawn, whatever the scene: that is said first.
    if (std::string glError; !glMaker.Take(glError)) {
        Say("--render: " + glError);
        Leave(2);
    }
    if (!loaded) {
        Say(error);
        Leave(1);
    }
    if (!options.out.empty()) {
        if (const std::string why = RefuseOutput(options.out, PictureRules(options), renderer.FilesRead()); !why.empty()) {
            Say("--render " + options.out + ": " + why + "; not written");
            Leave(2);
        }
    }
    if (wholeScene) {
        const std::optional<CWholeScene> whole = WholeSceneCamera(renderer, options.fieldOfView);
        if (!whole) {
            Say(options.scene + ": the scene has no Viewpoint and draws nothing, so there is nothing to picture");
            Leave(1);
        }
        camera = whole->camera;
        // Said, so that a script can start from it: the camera the Preview's boxes would get.
        Say(options.scene + ": no Viewpoint; drawn whole from position " + whole->texts.position + ", target " +
            whole->texts.target + ", up " + whole->texts.up);
    }
    if (options.viewAll) camera = FrameWholeScene(camera, renderer);
    renderer.Draw(camera, options.width, options.height);
    GuardOpens(false);
    for (const std::string& message : renderer.TakeMessages()) Say(message);
    const int refused = RefusedOpens();
    if (refused > 0) {
        Say(options.scene + ": a file name in it (through a PROTO, say) named no regular file (a device, FIFO or "
            "folder); it was not read");
    }
    if (options.vet) Leave(refused > 0 ? 3 : 0);
    const auto readBand = [&gl](int top, int count, std::uint8_t* rgb) { gl.ReadBand(top, count, rgb); };
    if (!WritePng(options.width, options.height, readBand, options.out, true, error)) {
        Say("cannot write " + options.out + ": " + error);
        Leave(2);
    }
    Leave(0);
}
