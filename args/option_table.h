// The options of ovix-cli, in one table that every reader of a command line shares: ovix-cli's
// own modes and ovix-render, which gets ovix-cli's arguments. Which words are an option's value
// is decided here alone, so no reader can take a value for a camera.
#pragma once

#include <span>
#include <string>
#include <string_view>

// What a command line asks for; one bit each, so that an option can list the modes it goes with.
enum ECommandMode : unsigned {
    kCameraMode = 1u << 0,     // POSITION TARGET UP: one Viewpoint line
    kBatchMode = 1u << 1,      // --batch
    kInverseMode = 1u << 2,    // --inverse ORIENTATION
    kListMode = 1u << 3,       // --scene FILE alone: its Viewpoints
    kAimMode = 1u << 4,        // --scene FILE --viewpoint SEL | --add
    kTourMode = 1u << 5,       // --tour [KEYS]
    kAddTourMode = 1u << 6,    // --scene FILE --add-tour KEYS
    kRenderMode = 1u << 7,     // --render OUT.png
    kRenderAllMode = 1u << 8,  // --render-all OUT
    kFramesMode = 1u << 9,     // --tour KEYS --render-frames DIR
    kBoundsMode = 1u << 10,    // --scene FILE --bounds
    kHelpMode = 1u << 11,      // --help, -h
    kVersionMode = 1u << 12,   // --version
    kWebMode = 1u << 13,       // --scene FILE --web DIR/
    kServeMode = 1u << 14,     // --serve DIR
};
inline constexpr unsigned kEveryMode = (1u << 15) - 1;
// The modes whose work is ovix-render's: GL, Coin and the image libraries.
inline constexpr unsigned kRendererModes = kRenderMode | kRenderAllMode | kFramesMode | kBoundsMode;

struct COptionSpec {
    std::string_view name;  // "--digits"; "-h" is the one short name
    bool takesValue;        // from the next argument, or after '=' ("--digits=5")
    unsigned modes;         // ECommandMode bits it goes with
};

std::span<const COptionSpec> OptionTable();
// The table's row for a name, or null.
const COptionSpec* FindOption(std::string_view name);
// How a message names a mode: "--render", "one camera".
std::string_view ModeName(ECommandMode mode);
// "--render, --render-all or --render-frames": the modes an option goes with.
std::string ModeNames(unsigned modes);
