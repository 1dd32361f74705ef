// One tokenizer for every reader of ovix-cli's arguments: options from the table (with their
// values), the inputs between them, "--" ending the options, and the mode the line asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args/option_table.h"

struct CArgument {
    const COptionSpec* option = nullptr;  // null: an input (a camera triple, a FILE)
    std::string_view value;               // the option's value, or the input's text
    int index = 0;                        // where it starts in argv
    int count = 1;                        // argv entries it takes: 2 for "--scene FILE"
};

struct CCommandLine {
    std::vector<CArgument> arguments;  // in argv's order, up to the first fault
    // The first fault of the words themselves (an unknown option, a value missing or given to a
    // flag, an option with a value given twice), escaped for a terminal; empty when none.
    std::string error;
    ECommandMode mode = kCameraMode;

    bool Has(std::string_view name) const;
    // The value of an option given once; nullopt when it is not given.
    std::optional<std::string_view> Value(std::string_view name) const;
    std::vector<std::string_view> Inputs() const;
    // The first option given that does not go with the mode, as "option '--x3d' does not go with
    // --render; it goes with one camera, --batch or --tour"; empty when all do.
    std::string OptionOutOfMode() const;
};

// "-5 0 0", "-.5 1 2", "- 1" and "-" are inputs, not options.
bool LooksLikeOption(std::string_view arg);
// Reads argv[1..argc-1]. --help or --version anywhere before a fault makes that the mode.
CCommandLine ReadCommandLine(int argc, const char* const* argv);
