#include "cli/options.h"

#include <cstring>

const char kCliUsage[] =
    "usage: ovix-cli [--x3d] [--verbose] [--] POSITION TARGET UP\n"
    "       ovix-cli [--x3d] --batch [FILE]\n"
    "       ovix-cli --help | --version\n"
    "\n"
    "Prints the VRML Viewpoint line for a camera at POSITION looking at TARGET with UP as its\n"
    "up direction; each is one argument of three numbers, e.g. \"0 0 10\" or \"0,0,0\".\n"
    "  --x3d      print an X3D <Viewpoint/> element instead\n"
    "  --verbose  also write the rewritten inputs and the orientation to standard error\n"
    "  --batch    read lines of nine numbers (position, target, up) from FILE or standard input\n";

namespace {

// "-5 0 0", "-.5 1 2" and "- 1" are input texts, not options.
bool LooksLikeOption(const char* arg) {
    if (arg[0] != '-' || arg[1] == '\0') return false;
    const char next = arg[1];
    return !(next >= '0' && next <= '9') && next != '.' && next != ' ';
}

}  // namespace

std::string ParseCliOptions(int argc, const char* const* argv, CCliOptions& options) {
    bool batch = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            options.inputs.emplace_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.mode = CCliOptions::Mode::kHelp;
            return {};
        } else if (std::strcmp(arg, "--version") == 0) {
            options.mode = CCliOptions::Mode::kVersion;
            return {};
        } else if (std::strcmp(arg, "--x3d") == 0) {
            options.x3d = true;
        } else if (std::strcmp(arg, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(arg, "--batch") == 0) {
            batch = true;
        } else {
            return std::string("unknown option '") + arg + "'";
        }
    }
    if (batch) {
        options.mode = CCliOptions::Mode::kBatch;
        if (options.verbose) return "--verbose does not go with --batch";
        if (options.inputs.size() > 1) return "--batch takes at most one FILE";
        return {};
    }
    if (options.inputs.size() != 3) {
        std::string error = "expected POSITION, TARGET and UP, got " + std::to_string(options.inputs.size()) +
                            (options.inputs.size() == 1 ? " argument" : " arguments");
        // Nine bare numbers: the usual slip of leaving the triples unquoted.
        if (options.inputs.size() == 9) error += " (quote each triple: \"0 0 10\" \"0 0 0\" \"0 1 0\")";
        return error;
    }
    return {};
}
