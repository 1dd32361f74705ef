// The command line of ovix-cli.
#pragma once

#include <string>
#include <vector>

struct CCliOptions {
    enum class Mode { kSingle, kBatch, kHelp, kVersion };
    Mode mode = Mode::kSingle;
    bool x3d = false;
    bool verbose = false;
    std::vector<std::string> inputs;  // POSITION TARGET UP, or the batch FILE
};

// Returns an empty text on success, else what is wrong with the command line.
std::string ParseCliOptions(int argc, const char* const* argv, CCliOptions& options);

extern const char kCliUsage[];
