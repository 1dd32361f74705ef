// The command line of ovix-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CCliOptions {
    enum class Mode { kSingle, kBatch, kScene, kTour, kWeb, kServe, kHelp, kVersion };
    Mode mode = Mode::kSingle;
    bool inverse = false;         // orientations in, direction and up out
    bool x3d = false;
    bool verbose = false;
    bool strict = false;          // a guess of the calculator's rules is an error, not a warning
    bool centerOfRotation = false;
    int decimals = 2;
    bool precise = false;         // --digits given: the precise solver, whatever N
    std::optional<int> jobs;                 // batch threads; unset: chosen by the input's kind
    std::optional<double> fieldOfView;       // radians, 0 < angle < pi
    std::optional<std::string> description;  // one line of UTF-8
    // X3D only: --ortho SIZE (the visible height at the target) and --aspect (width over
    // height, 4:3 unless given); X3D 4's --near, --far and --view-all.
    std::optional<double> ortho;
    std::optional<double> aspect;
    std::optional<double> nearDistance, farDistance;
    bool viewAll = false;
    std::vector<std::string> inputs;  // POSITION TARGET UP, ORIENTATION, or the batch FILE
    // --scene FILE: list its Viewpoints, or with --viewpoint SEL / --add rewrite it.
    std::optional<std::string> scene;
    std::optional<std::string> viewpoint;
    bool add = false;
    std::optional<std::string> def;
    bool inPlace = false;
    bool breakLinks = false;      // --in-place may part a hard-linked file from its other names
    bool json = false;
    // --tour [FILE]: key cameras in, one animation out; --add-tour KEYS puts it into --scene.
    bool tour = false;
    std::optional<std::string> addTour;
    std::optional<double> duration;  // seconds; whether it is usable is the tour's to say
    std::string durationText;
    bool loop = false;
    bool bind = false;  // --bind: the tour first in the scene, started when it loads
    bool evenTime = false;
    // --web DIR: a page for the scene of --scene; --serve DIR [--port N] serves one.
    std::optional<std::string> web;
    int width = 640, height = 480;
    std::optional<std::string> title;  // one line of UTF-8
    bool transitions = false;
    bool force = false;                // an older page is replaced
    std::optional<std::string> serve;
    int port = 0;                      // 0: a free one
};

// Returns an empty text on success, else what is wrong with the command line. Only collects and
// checks: nothing is computed here.
std::string ParseCliOptions(int argc, const char* const* argv, CCliOptions& options);

extern const char kCliUsage[];
// What follows a usage error's one line.
extern const char kCliTryHelp[];
