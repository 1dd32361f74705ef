/*
 * Prepares the picture commands' command line for the renderer. It strips --strict and --verbose,
 * keeping them for itself, and checks a camera given as three inputs before anything is rendered.
 * CheckRenderArguments compacts argv in place. It returns 2 when a valued option is repeated, 1
 * when the camera check finds errors, and -1 when the renderer should go on with what remains.
 */
#include "cli/render_arguments.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/camera_check.h"
#include "cli/options.h"
#include "cli/output.h"

int CheckRenderArguments(int argc, char** argv) {
    // The values of the picture commands' options are neither options nor the camera.
    static constexpr std::string_view kValued[] = {"--render", "--size", "--fov", "--scene", "--viewpoint",
                                                   "--render-frames", "--render-all", "--fps", "--duration",
                                                   "--video", "--timeout"};
    bool strict = false, verbose = false, optionsEnded = false;
    std::vector<std::string_view> seen;
    std::vector<std::string> inputs;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // A dash followed by a digit, dot or space starts a number, not an option, so "-0.5"
        // counts as an input.
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9') &&
                            arg[1] != '.' && arg[1] != ' ';
        if (option && (arg == "--strict" || arg == "--verbose")) {
            (arg == "--strict" ? strict : verbose) = true;
            continue;
        }
        // kept never passes i, so this in-place rewrite never overwrites an argument not yet read.
        argv[kept++] = argv[i];
        if (!option) {
            inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string_view name = arg.substr(0, arg.find('='));
        for (const std::string_view valued : kValued) {
            if (name != valued) continue;
            for (const std::string_view before : seen) {
                if (before == name) {
                    ErrorMessage("ovix-cli: %.*s is given twice\n%s", static_cast<int>(name.size()), name.data(),
                                 kCliTryHelp);
                    return 2;
                }
            }
            seen.push_back(valued);
            // The value is no option and no input.
            if (name.size() == arg.size() && i + 1 < argc) argv[kept++] = argv[++i];
        }
    }
    // kept is at most argc, where argv already holds its terminating null.
    argv[kept] = nullptr;
    // The renderer says what is wrong with any other count (a Viewpoint of the scene has none).
    if (inputs.size() != 3) return -1;
    const CCameraCheck check = CheckCamera(inputs[0], inputs[1], inputs[2], 2, false, strict);
    ReportCamera(check, verbose);
    return check.notes.errors.empty() ? -1 : 1;
}
