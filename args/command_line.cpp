/*
 * Splits argv into options and inputs in one pass, then picks the mode from the options it kept.
 * ReadCommandLine looks each dashed word up with FindOption and takes its value from after '=' or
 * from the next argv entry. It stops at the first fault and records it in error. Has, Value and
 * Inputs then scan the kept arguments in order. OptionOutOfMode compares each option's mode bits
 * with mode, so it means something only after ReadCommandLine has set mode.
 */
#include "args/command_line.h"

#include "text/printable.h"

bool LooksLikeOption(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    const char next = arg[1];
    // A digit, '.' or blank in second place marks a number or a loose dash. Anything else counts
    // as an option, including the second '-' of "--", which the reader then handles on its own.
    return !(next >= '0' && next <= '9') && next != '.' && next != ' ';
}

namespace {

// The first of the options that choose a mode, strongest first: a picture of a tour is a
// picture, a tour given a scene is still a tour (its own check says why that does not go).
ECommandMode ChooseMode(const CCommandLine& line) {
    // The first match wins, so order decides ties. "--tour K --render-frames D" gives kFramesMode
    // because --render-frames is checked before --tour. "--scene F --viewpoint V" gives kAimMode
    // because --viewpoint comes before --scene.
    constexpr std::pair<std::string_view, ECommandMode> kChoosers[] = {
        {"--help", kHelpMode}, {"-h", kHelpMode}, {"--version", kVersionMode},
        {"--web", kWebMode}, {"--serve", kServeMode},
        {"--render-frames", kFramesMode}, {"--render-all", kRenderAllMode}, {"--render", kRenderMode},
        {"--vet", kRenderMode}, {"--bounds", kBoundsMode}, {"--tour", kTourMode},
        {"--add-tour", kAddTourMode}, {"--viewpoint", kAimMode}, {"--add", kAimMode},
        {"--scene", kListMode}, {"--batch", kBatchMode}, {"--inverse", kInverseMode}};
    for (const auto& [name, mode] : kChoosers) {
        if (line.Has(name)) return mode;
    }
    // No mode-choosing option, including an empty line, means the camera triple.
    return kCameraMode;
}

}  // namespace

bool CCommandLine::Has(std::string_view name) const {
    for (const CArgument& argument : arguments) {
        if (argument.option != nullptr && argument.option->name == name) return true;
    }
    return false;
}

std::optional<std::string_view> CCommandLine::Value(std::string_view name) const {
    for (const CArgument& argument : arguments) {
        // A flag's value is an empty view. A value option cannot appear twice in arguments,
        // because the reader refuses the second one.
        if (argument.option != nullptr && argument.option->name == name) return argument.value;
    }
    return std::nullopt;
}

std::vector<std::string_view> CCommandLine::Inputs() const {
    std::vector<std::string_view> inputs;
    for (const CArgument& argument : arguments) {
        // Inputs include dashed numbers and every word after "--", in argv order.
        if (argument.option == nullptr) inputs.push_back(argument.value);
    }
    return inputs;
}

std::string CCommandLine::OptionOutOfMode() const {
    for (const CArgument& argument : arguments) {
        // Options listed as kEveryMode, such as --help, always carry the mode's bit and are never
        // reported.
        if (argument.option == nullptr || (argument.option->modes & mode) != 0) continue;
        return "option '" + std::string(argument.option->name) + "' does not go with " +
               std::string(ModeName(mode)) + "; it goes with " + ModeNames(argument.option->modes);
    }
    return {};
}

CCommandLine ReadCommandLine(int argc, const char* const* argv) {
    CCommandLine line;
    bool optionsEnded = false;
    // Words after the first fault are neither kept nor checked.
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string_view arg(argv[i]);
        if (optionsEnded || !LooksLikeOption(arg)) {
            line.arguments.push_back({nullptr, arg, i, 1});
            continue;
        }
        // The "--" itself is dropped, and from here on "--x3d" would be an input.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> attached;
        // The split is at the first '=': "--digits=5=6" gives the value "5=6", and "--fov=" gives
        // an empty value that is still present.
        if (const auto equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            attached = arg.substr(equals + 1);
        }
        const COptionSpec* option = FindOption(name);
        if (option == nullptr) {
            line.error = "unknown option '" + Printable(arg) + "'";
        } else if (!option->takesValue) {
            if (attached) {
                line.error = "option '" + Printable(name) + "' takes no value";
            } else {
                line.arguments.push_back({option, {}, i, 1});
            }
        } else if (line.Has(option->name)) {
            // One value each: the second cannot mean both.
            line.error = std::string(option->name) + " is given twice";
        } else if (attached) {
            line.arguments.push_back({option, *attached, i, 1});
        } else if (i + 1 < argc) {
            // The next word is taken as it stands, even if it looks like an option: "--digits
            // --x3d" makes "--x3d" the value.
            line.arguments.push_back({option, argv[i + 1], i, 2});
            ++i;
        } else {
            line.error = std::string(option->name) + " needs a value";
        }
    }
    // The mode is chosen even after a fault, from the arguments kept before it.
    line.mode = ChooseMode(line);
    return line;
}
