#include "cli/options.h"

#include <charconv>
#include <cstring>
#include <numbers>
#include <string_view>

#include "cli/one_line_text.h"
#include "text/printable.h"

const char kCliUsage[] =
    "usage: ovix-cli [OPTION]... [--] POSITION TARGET UP\n"
    "       ovix-cli [OPTION]... --batch [FILE]\n"
    "       ovix-cli [--digits N] --inverse ORIENTATION\n"
    "       ovix-cli [--digits N] --inverse --batch [FILE]\n"
    "       ovix-cli --help | --version\n"
    "\n"
    "Prints the VRML Viewpoint line for a camera at POSITION looking at TARGET with UP as its\n"
    "up direction; each is one argument of three numbers, e.g. \"0 0 10\" or \"0,0,0\".\n"
    "  --x3d                 print an X3D <Viewpoint/> element instead\n"
    "  --digits N            write every number with N decimals, 0 to 17 (default 2)\n"
    "  --fov ANGLE           add fieldOfView, in radians, more than 0 and less than pi\n"
    "  --description TEXT    add description, one line of UTF-8\n"
    "  --center-of-rotation  add centerOfRotation, the target (with --x3d only)\n"
    "  --verbose             also write the rewritten inputs and the orientation to standard error\n"
    "  --batch               read lines of nine numbers (position, target, up) from FILE or\n"
    "                        standard input; the options apply to every line\n"
    "  --jobs N              answer a batch on N threads, 1 to 256, output in input order\n"
    "                        (default: every core for a file, 1 for a pipe or terminal)\n"
    "  --inverse             read an orientation (axis and angle, four numbers) and print\n"
    "                        \"direction X Y Z up X Y Z\": where that camera looks and its up;\n"
    "                        with --batch, lines of four numbers\n"
    "Exit status: 0 on success, 1 when an input was wrong, 2 on a usage or write error.\n";

namespace {

// "-5 0 0", "-.5 1 2" and "- 1" are input texts, not options.
bool LooksLikeOption(const char* arg) {
    if (arg[0] != '-' || arg[1] == '\0') return false;
    const char next = arg[1];
    return !(next >= '0' && next <= '9') && next != '.' && next != ' ';
}

// A whole number from low to high, or what is wrong with it.
std::string ReadWholeNumber(std::string_view name, std::string_view text, int low, int high, int& number) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::string(name) + ": expected a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", got '" + Printable(text) + "'";
    }
    number = value;
    return {};
}

std::string ReadFieldOfView(std::string_view text, std::optional<double>& fieldOfView) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value > 0.0 && value < std::numbers::pi)) {
        return "--fov: expected an angle in radians, more than 0 and less than pi, got '" +
               Printable(text) + "'";
    }
    fieldOfView = value;
    return {};
}

std::string ReadDescription(std::string_view text, std::optional<std::string>& description) {
    const std::string problem = OneLineTextProblem(text);
    if (!problem.empty()) return "--description: " + problem;
    description = std::string(text);
    return {};
}

std::string CheckCombination(const CCliOptions& options, bool batch) {
    if (options.inverse) {
        const std::pair<bool, const char*> others[] = {
            {options.x3d, "--x3d"}, {options.verbose, "--verbose"},
            {options.fieldOfView.has_value(), "--fov"},
            {options.description.has_value(), "--description"},
            {options.centerOfRotation, "--center-of-rotation"}};
        for (const auto& [given, name] : others) {
            if (given) return std::string(name) + " does not go with --inverse";
        }
    }
    if (options.centerOfRotation && !options.x3d) {
        return "--center-of-rotation needs --x3d: a VRML97 Viewpoint has no centerOfRotation";
    }
    const std::size_t count = options.inputs.size();
    const std::string got = std::to_string(count) + (count == 1 ? " argument" : " arguments");
    if (options.jobs && !batch) return "--jobs goes with --batch";
    if (batch) {
        if (options.verbose) return "--verbose does not go with --batch";
        if (count > 1) return "--batch takes at most one FILE";
        return {};
    }
    if (options.inverse) {
        if (count != 1) return "--inverse expects one ORIENTATION of four numbers, got " + got;
        return {};
    }
    if (count != 3) {
        std::string error = "expected POSITION, TARGET and UP, got " + got;
        // Nine bare numbers: the usual slip of leaving the triples unquoted.
        if (count == 9) error += " (quote each triple: \"0 0 10\" \"0 0 0\" \"0 1 0\")";
        return error;
    }
    return {};
}

}  // namespace

std::string ParseCliOptions(int argc, const char* const* argv, CCliOptions& options) {
    bool batch = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            options.inputs.emplace_back(arg);
            continue;
        }
        // Options with a value take it from the next argument or after '=' ("--digits=5").
        std::string_view name(arg);
        std::optional<std::string_view> attached;
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            attached = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const bool takesValue =
            name == "--digits" || name == "--fov" || name == "--description" || name == "--jobs";
        if (attached && !takesValue) return "option '" + Printable(name) + "' takes no value";
        std::string_view value;
        if (takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return std::string(name) + " needs a value";
            }
        }

        std::string error;
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "--help" || name == "-h") {
            options.mode = CCliOptions::Mode::kHelp;
            return {};
        } else if (name == "--version") {
            options.mode = CCliOptions::Mode::kVersion;
            return {};
        } else if (name == "--x3d") {
            options.x3d = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--batch") {
            batch = true;
        } else if (name == "--inverse") {
            options.inverse = true;
        } else if (name == "--center-of-rotation") {
            options.centerOfRotation = true;
        } else if (name == "--digits") {
            error = ReadWholeNumber(name, value, 0, 17, options.decimals);
        } else if (name == "--jobs") {
            int jobs = 0;
            error = ReadWholeNumber(name, value, 1, 256, jobs);
            if (error.empty()) options.jobs = jobs;
        } else if (name == "--fov") {
            error = ReadFieldOfView(value, options.fieldOfView);
        } else if (name == "--description") {
            error = ReadDescription(value, options.description);
        } else {
            return "unknown option '" + Printable(arg) + "'";
        }
        if (!error.empty()) return error;
    }
    if (batch) options.mode = CCliOptions::Mode::kBatch;
    return CheckCombination(options, batch);
}
