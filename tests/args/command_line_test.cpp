// One grammar for every mode: each argument list is read as ovix-cli reads it, by the same
// tokenizer, to a mode, its inputs and the first thing wrong. A renderer's mode is read no
// further here than its options (the renderer checks its own values); every other mode through
// the whole of ovix-cli's option reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/command_line.h"
#include "case_label.h"
#include "cli/options.h"

namespace {

struct GrammarCase {
    std::string label;
    std::vector<std::string> args;
    ECommandMode mode;
    std::vector<std::string> inputs;
    std::string problem;  // empty: the line is good
};

std::string Problem(const std::vector<const char*>& argv, const CCommandLine& line) {
    if ((line.mode & kRendererModes) != 0) return line.error.empty() ? line.OptionOutOfMode() : line.error;
    CCliOptions options;
    return ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
}

const std::vector<std::string> kCamera = {"0 0 10", "0 0 0", "0 1 0"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& tail = kCamera) {
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

const GrammarCase kCases[] = {
    {"OneCamera", kCamera, kCameraMode, kCamera, ""},
    {"NegativeNumbersAreInputs", {"-5 0 0", "-.5 1 2", "- 1"}, kCameraMode, {"-5 0 0", "-.5 1 2", "- 1"}, ""},
    {"AfterDoubleDashAllAreInputs", {"--digits", "3", "--", "--x3d", "0 0 0", "0 1 0"}, kCameraMode,
     {"--x3d", "0 0 0", "0 1 0"}, ""},
    {"AValueThatLooksLikeAnOption", With({"--description", "--render"}), kCameraMode, kCamera, ""},
    {"AttachedValue", With({"--digits=5", "--x3d"}), kCameraMode, kCamera, ""},
    {"Batch", {"--batch", "--jobs", "2", "cameras.txt"}, kBatchMode, {"cameras.txt"}, ""},
    {"InverseBatch", {"--inverse", "--batch"}, kBatchMode, {}, ""},
    {"Inverse", {"--inverse", "0 1 0 1.57"}, kInverseMode, {"0 1 0 1.57"}, ""},
    {"ListScene", {"--scene", "s.wrl", "--json"}, kListMode, {}, ""},
    {"AimViewpoint", With({"--scene", "s.wrl", "--viewpoint", "2", "--in-place"}), kAimMode, kCamera, ""},
    {"AddViewpoint", With({"--scene", "s.wrl", "--add", "--def", "Door"}), kAimMode, kCamera, ""},
    {"TourFromStandardInput", {"--tour", "--duration", "2", "--loop"}, kTourMode, {}, ""},
    {"AddTour", {"--scene", "s.wrl", "--add-tour", "keys.txt", "--def", "Fly"}, kAddTourMode, {}, ""},
    {"RenderCamera", With({"--render", "o.png", "--size", "64x48", "--timeout", "5"}), kRenderMode, kCamera, ""},
    {"RenderViewpoint", {"--scene", "s.wrl", "--viewpoint", "1", "--render", "o.png"}, kRenderMode, {}, ""},
    {"RenderTheScenesOwnCamera", {"--scene", "s.wrl", "--render", "o.png", "--view-all"}, kRenderMode, {}, ""},
    {"Bounds", {"--scene", "s.wrl", "--bounds", "--json"}, kBoundsMode, {}, ""},
    {"RenderAll", {"--scene", "s.wrl", "--render-all", "d/", "--size", "32x24"}, kRenderAllMode, {}, ""},
    // The values of --duration and --fps are no camera, nor is the folder.
    {"FramesFromAFile", {"--tour", "k.txt", "--loop", "--duration", "2", "--fps", "2", "--render-frames", "d"},
     kFramesMode, {"k.txt"}, ""},
    {"FramesFromStandardInput", {"--tour", "--duration", "2", "--fps", "2", "--render-frames", "d"}, kFramesMode,
     {}, ""},
    {"FramesAfterDoubleDash", {"--tour", "--render-frames", "d", "--", "-keys.txt"}, kFramesMode, {"-keys.txt"}, ""},
    {"FramesAttached", {"--render-frames=d", "--tour", "--video=o.mp4", "k.txt"}, kFramesMode, {"k.txt"}, ""},
    {"HelpWherever", With({"--render", "o.png", "--help"}), kHelpMode, kCamera, ""},
    {"Version", {"--version"}, kVersionMode, {}, ""},
    // What is wrong, whatever the mode.
    {"UnknownBeforeHelp", {"--frobnicate", "--help"}, kCameraMode, {},
     "unknown option '--frobnicate'"},
    {"RendererOptionWithoutAPicture", With({"--size", "64x48"}), kCameraMode, kCamera,
     "option '--size' does not go with one camera; it goes with --render, --render-all, --render-frames or --web"},
    {"FpsWithoutFrames", {"--tour", "k.txt", "--fps", "2"}, kTourMode, {"k.txt"},
     "option '--fps' does not go with --tour; it goes with --render-frames"},
    {"X3dInAPicture", With({"--render", "o.png", "--x3d"}), kRenderMode, kCamera,
     "option '--x3d' does not go with --render; it goes with one camera, --batch or --tour"},
    {"JsonInFrames", {"--tour", "k", "--render-frames", "d", "--json"}, kFramesMode, {"k"},
     "option '--json' does not go with --render-frames; it goes with --scene or --bounds"},
    {"ValueMissingAtTheEnd", {"--tour", "k", "--render-frames", "d", "--fps"}, kFramesMode, {"k"},
     "--fps needs a value"},
    {"ValueTwice", With({"--render", "a.png", "--render=b.png"}), kRenderMode, {}, "--render is given twice"},
    {"ValueGivenToAFlag", {"--tour", "--loop=yes"}, kTourMode, {}, "option '--loop' takes no value"},
    {"ControlCharactersEscaped", {"--\x1b[31m"}, kCameraMode, {}, "unknown option '--\\x1b[31m'"},
};

class CommandLineGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(CommandLineGrammar, ReadsModeInputsAndProblem) {
    const GrammarCase& c = GetParam();
    std::vector<const char*> argv = {"ovix-cli"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    const CCommandLine line = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.mode, c.mode);
    std::vector<std::string> inputs;
    for (const std::string_view input : line.Inputs()) inputs.emplace_back(input);
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(Problem(argv, line), c.problem);
}

INSTANTIATE_TEST_SUITE_P(AllModes, CommandLineGrammar, testing::ValuesIn(kCases), CaseLabel());

}  // namespace
