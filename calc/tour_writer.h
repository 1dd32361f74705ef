// A camera tour as VRML97 or X3D XML: the Viewpoint, a TimeSensor, a position and an orientation
// interpolator and the four ROUTEs that join them (one more ROUTE for a tour started when its
// Viewpoint is bound), written from ready texts. The Viewpoint is
// AppendVrmlViewpoint's or AppendX3dViewpoint's, so a tour's camera reads as a single one does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/viewpoint_writer.h"

struct CTourFields {
    // Its defName is required: it names the Viewpoint (N) and, after it, NClock, NPosition and
    // NOrientation.
    CViewpointFields viewpoint;
    std::string_view cycleInterval;         // seconds, in the number format
    bool loop = false;
    // Started when its Viewpoint is bound: a ROUTE from the Viewpoint's bindTime to the clock's
    // startTime. With the Viewpoint first in the file, and so bound at load, a browser plays the
    // tour unasked (and again whenever the viewer chooses it).
    bool bind = false;
    std::vector<std::string> keys;          // time fractions, increasing from 0 to 1
    std::vector<std::string> positions;     // "x y z" for each key
    std::vector<std::string> orientations;  // "x y z angle" for each key
};

// One node or ROUTE a line, each line ended by eol (the scene's own line ending).
void AppendVrmlTour(std::string& out, const CTourFields& tour, std::string_view eol = "\n");
void AppendX3dTour(std::string& out, const CTourFields& tour, std::string_view eol = "\n");
