// The texts of a whole tour for the tour writers (calc/tour_writer.h): the animation's keys, the
// Viewpoint's first camera, the clock's interval and the names, as ovix-cli --tour and the
// Preview's tour both write them, so that the two give the same bytes for the same keys.
#pragma once

#include <optional>
#include <string>

#include "calc/tour_writer.h"
#include "camera/tour_path.h"

struct CTourSettings {
    std::string name = "Tour";                // a checked node name (text/node_name.h)
    double duration = 10.0;                   // seconds, positive and finite
    bool loop = false;
    bool bind = false;                        // first in the scene, started when it loads
    std::optional<std::string> fieldOfView;   // ready text, written only when given
    std::optional<std::string> description;
};

// fields points into the strings beside it: a CTourText stays where it was filled.
struct CTourText {
    CTourText() = default;
    CTourText(const CTourText&) = delete;
    CTourText& operator=(const CTourText&) = delete;

    std::string name, position, orientation, fieldOfView, description, cycleInterval;
    CTourFields fields;
};

void SetTourText(const CTourAnimation& animation, const CTourSettings& settings, CTourText& tour);

// The clock's cycleInterval as written: as few decimals as read back as the duration, at most 9,
// so a duration under 5e-10 s is written as 0, which a browser's TimeSensor does not play.
std::string CycleIntervalText(double duration);
