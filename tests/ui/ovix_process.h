// What the process tests share: the programs under test and the keys a user presses.
#pragma once

#include <string>
#include <vector>

#include "tests/ui/child_process.h"

// A deadline for each step, never a wait: on a loaded machine a window took more than 10 s to map.
inline constexpr int kStepTimeoutMs = 60000;

inline const std::string kOvix = OVIX_GUI;
inline const std::string kOvixCli = OVIX_CLI;
inline constexpr char kServeOption[] = "--serve-clipboard";

// The line ovix-cli prints for a camera looking at the origin with up 0 1 0, which the window
// must show and copy the same.
inline std::string CliLine(const std::string& position) {
    std::string line = RunToEnd({kOvixCli, position, "0 0 0", "0 1 0"}, {}, kStepTimeoutMs).out;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// xdotool on the given X display; returns its output.
inline std::string Xdotool(const std::string& display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return RunToEnd(arguments, {"DISPLAY=" + display}, kStepTimeoutMs).out;
}

// The window on display named name, once it is there: its X window id, or "".
inline std::string WaitForWindow(const std::string& display, const std::string& name) {
    std::string id;
    WaitUntil(kStepTimeoutMs, [&] {
        id = Xdotool(display, {"search", "--onlyvisible", "--name", "^" + name + "$"});
        return !id.empty();
    });
    return id.substr(0, id.find('\n'));
}
