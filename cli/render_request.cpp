#include "cli/render_request.h"

bool RenderOptionTakesValue(std::string_view arg) {
    return arg == "--description" || arg == "--digits" || arg == "--fov" || arg == "--jobs" || arg == "--size" ||
           arg == "--scene" || arg == "--viewpoint" || arg == "--timeout" || arg == "--duration" || arg == "--fps" ||
           arg == "--video" || arg == "--def" || arg == "--ortho" || arg == "--aspect" || arg == "--near" ||
           arg == "--far" || arg == "--render-frames" || arg == "--render-all" || arg == "--web" || arg == "--title" ||
           arg == "--serve" || arg == "--port";
}

bool WantsRender(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--") return false;
        if (arg == "--render" || arg.starts_with("--render=") || arg == "--render-frames" ||
            arg.starts_with("--render-frames=") || arg == "--render-all" || arg.starts_with("--render-all=")) {
            return true;
        }
        if (RenderOptionTakesValue(arg)) ++i;
    }
    return false;
}
