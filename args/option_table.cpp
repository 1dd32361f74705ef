/*
 * Holds the one constant table of options: each row gives a name, whether it takes a value, and
 * the mode bits it may be used with. FindOption searches this table by exact name. ModeName and
 * ModeNames turn mode bits into the words used in messages. ModeName indexes kModeNames by the
 * position of a mode's set bit, so that array must follow ECommandMode's bit order.
 */
#include "args/option_table.h"

#include <bit>

namespace {

// These are group masks that rows OR with single modes. An option naming a group goes with every
// mode in it.
constexpr unsigned kScene = kListMode | kAimMode;
constexpr unsigned kOneCamera = kCameraMode | kAimMode;
constexpr unsigned kTours = kTourMode | kAddTourMode;
constexpr unsigned kPictures = kRenderMode | kRenderAllMode | kFramesMode;

// Grouped roughly as --help lists them; the renderer's own options come last.
constexpr COptionSpec kOptions[] = {
    {"--help", false, kEveryMode},
    {"-h", false, kEveryMode},
    {"--version", false, kEveryMode},
    {"--x3d", false, kCameraMode | kBatchMode | kTourMode},
    {"--digits", true, kCameraMode | kBatchMode | kInverseMode | kScene | kTours},
    {"--fov", true, kCameraMode | kBatchMode | kAimMode | kTours | kRenderMode | kFramesMode},
    {"--description", true, kCameraMode | kBatchMode | kAimMode | kTours},
    {"--center-of-rotation", false, kCameraMode | kBatchMode | kAimMode},
    {"--ortho", true, kOneCamera | kTours | kRenderMode},
    {"--aspect", true, kOneCamera | kTours},
    {"--near", true, kOneCamera | kTours},
    {"--far", true, kOneCamera | kTours},
    {"--view-all", false, kOneCamera | kTours | kRenderMode},
    {"--verbose", false, kOneCamera | kRenderMode},
    {"--strict", false, kEveryMode},
    {"--batch", false, kBatchMode},
    {"--jobs", true, kBatchMode},
    {"--inverse", false, kInverseMode | kBatchMode},
    {"--scene", true, kScene | kAddTourMode | kPictures | kBoundsMode | kWebMode},
    {"--json", false, kListMode | kBoundsMode},
    {"--bounds", false, kBoundsMode},
    {"--viewpoint", true, kAimMode | kRenderMode},
    {"--add", false, kAimMode},
    {"--def", true, kAimMode | kTours},
    {"--in-place", false, kAimMode | kAddTourMode},
    {"--break-links", false, kAimMode | kAddTourMode},
    {"--tour", false, kTourMode | kFramesMode},
    {"--duration", true, kTours | kFramesMode},
    {"--loop", false, kTours | kFramesMode},
    {"--even-time", false, kTours | kFramesMode},
    {"--add-tour", true, kAddTourMode},
    {"--bind", false, kTours},
    {"--render-frames", true, kFramesMode},
    {"--fps", true, kFramesMode},
    {"--video", true, kFramesMode},
    {"--render", true, kRenderMode},
    {"--render-all", true, kRenderAllMode},
    {"--size", true, kPictures | kWebMode},
    {"--timeout", true, kPictures | kBoundsMode},
    {"--force", false, kPictures | kWebMode},
    // A page of the scene, and the server that shows it.
    {"--web", true, kWebMode},
    {"--title", true, kWebMode},
    {"--transitions", false, kWebMode},
    {"--serve", true, kServeMode},
    {"--port", true, kServeMode},
    // The Preview's trial of a scene: read and draw it, write nothing.
    {"--vet", false, kRenderMode},
};

// Entry i names mode 1u << i: 15 names for bits 0 to 14.
constexpr std::string_view kModeNames[] = {
    "one camera", "--batch", "--inverse", "--scene", "--viewpoint or --add", "--tour", "--add-tour",
    "--render", "--render-all", "--render-frames", "--bounds", "--help", "--version", "--web", "--serve"};

}  // namespace

std::span<const COptionSpec> OptionTable() { return kOptions; }

const COptionSpec* FindOption(std::string_view name) {
    // This is a linear scan that returns the first row whose name matches exactly; a prefix such
    // as "--dig" finds nothing.
    for (const COptionSpec& option : kOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::string_view ModeName(ECommandMode mode) {
    // countr_zero gives the bit's position: kRenderMode is 1u << 7, so index 7 gives "--render".
    // Only the lowest set bit is read.
    return kModeNames[std::countr_zero(static_cast<unsigned>(mode))];
}

std::string ModeNames(unsigned modes) {
    // Help and version are removed, so a kEveryMode option lists only the working modes.
    modes &= ~(kHelpMode | kVersionMode);
    std::string text;
    while (modes != 0) {
        // modes & -modes keeps only the lowest set bit: 0b1010 gives 0b0010. The next line clears
        // that bit.
        const unsigned mode = modes & -modes;
        modes &= modes - 1;
        // The separator is chosen after clearing, so it sees whether this name is the last.
        // kPictures, bits 7 to 9, reads "--render, --render-all or --render-frames"; a single mode
        // gets no separator, and no modes give "".
        if (!text.empty()) text += modes == 0 ? " or " : ", ";
        text += ModeName(static_cast<ECommandMode>(mode));
    }
    return text;
}
