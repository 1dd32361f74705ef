#include "cli/render_arguments.h"

#include <string>
#include <string_view>
#include <vector>

#include "args/command_line.h"
#include "cli/camera_check.h"
#include "cli/options.h"
#include "cli/output.h"

int CheckRenderArguments(int argc, char** argv) {
    const CCommandLine line = ReadCommandLine(argc, argv);
    std::string problem = line.error.empty() ? line.OptionOutOfMode() : line.error;
    if (!problem.empty()) {
        ErrorMessage("ovix-cli: %s\n%s", problem.c_str(), kCliTryHelp);
        return 2;
    }
    // Only a picture of one camera is checked here: the inputs of the other modes are files.
    const bool camera = line.mode == kRenderMode && !line.Has("--viewpoint");
    const bool strict = line.Has("--strict"), verbose = line.Has("--verbose");
    if (line.mode == kRenderMode) {
        // Ours, not the renderer's: every other word goes through as it was, "--" too (and
        // --verbose, which also has the renderer name all it left out of the scene).
        std::vector<bool> dropped(static_cast<std::size_t>(argc), false);
        for (const CArgument& argument : line.arguments) {
            if (argument.option != nullptr && argument.option->name == "--strict") {
                dropped[static_cast<std::size_t>(argument.index)] = true;
            }
        }
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            if (!dropped[static_cast<std::size_t>(i)]) argv[kept++] = argv[i];
        }
        argv[kept] = nullptr;
    }
    const std::vector<std::string_view> inputs = line.Inputs();
    // The renderer says what is wrong with any other count.
    if (!camera || inputs.size() != 3) return -1;
    const CCameraCheck check =
        CheckCamera(std::string(inputs[0]), std::string(inputs[1]), std::string(inputs[2]), 2, false, strict);
    ReportCamera(check, verbose);
    return check.notes.errors.empty() ? -1 : 1;
}
