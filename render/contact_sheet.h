// Every Viewpoint of a scene drawn in one run: into one contact sheet, a grid of pictures each
// labelled with its listing number, DEF name and description, or into a folder, one PNG each.
#pragma once

#include <string>

struct CRenderAllRequest {
    std::string scene;
    std::string out;  // a PNG file, or a folder (it ends in '/' or is one) for a PNG each
    int width = 320;  // of each picture
    int height = 240;
    std::string platform;  // EGL's, as for one picture
    bool force = false;    // an existing file that is not a PNG is replaced too
};

// The exit status: 0 when every Viewpoint with a world frame was drawn, 1 for a scene that cannot
// be read or has no Viewpoint, 2 when nothing can be drawn or written. Messages go to stderr.
int RenderAll(const CRenderAllRequest& request);
