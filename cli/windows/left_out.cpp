// What the Windows build of ovix-cli leaves out: scene files, tours and pages of a scene (their
// reading, locking and safe replacing are written for POSIX systems), pictures (the renderer
// needs Coin3D and EGL) and answering a batch file on several threads. Each says so in one line.
#include "cli/block_batch.h"
#include "cli/render_arguments.h"
#include "cli/render_launch.h"
#include "cli/scene_command.h"
#include "cli/tour_command.h"
#include "cli/web_command.h"

namespace {
constexpr const char* kLinuxOnly = "ovix-cli: %s part of the Linux build; the Windows build computes cameras only\n";
}

int RunScene(const CCliOptions&, COutput&) {
    ErrorMessage(kLinuxOnly, "scene files are");
    return 2;
}

int RunWeb(const CCliOptions&, COutput&) {
    ErrorMessage(kLinuxOnly, "pages of a scene are");
    return 2;
}

int RunServe(const CCliOptions&, COutput&) {
    ErrorMessage(kLinuxOnly, "serving a page is");
    return 2;
}

int RunTour(const CCliOptions&, COutput&) {
    ErrorMessage(kLinuxOnly, "tours are");
    return 2;
}

// One thread reads and answers the whole batch.
int RunBlockBatch(int, const CCliOptions&, int, COutput&, int&) { return -1; }

int CheckRenderArguments(int, char**) {
    ErrorMessage(kLinuxOnly, "pictures are");
    return 2;
}

int RunRenderHelper(int, char**) { return 2; }
