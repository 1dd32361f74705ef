// The page ovix-cli --web writes: index.html, a view of the scene drawn by the X3D runtime beside
// one button per Viewpoint and one per tour, and window.ovix for scripts. Text only: which files
// go beside it is web_folder's.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CPageViewpoint {
    std::string selector;  // the listing's: "1", "2.1"
    std::string label;     // as the contact sheet labels it
    bool drawn = false;    // a world frame is known; else the button is disabled
    double position[3] = {0, 0, 0};
    double orientation[4] = {0, 0, 1, 0};  // axis and angle, radians
    double fieldOfView = 0.785398;         // radians, across the smaller side
    std::optional<double> orthoHeight;     // an OrthoViewpoint: the height its edges span
};

// A tour as --add-tour writes it: the Viewpoint `name` moved by nameClock, namePosition and
// nameOrientation.
struct CPageTour {
    std::string name;
    std::string selector;  // of its Viewpoint in the listing, empty when none
};

struct CPageText {
    std::string title;
    std::string sceneUrl;  // relative to the page, as a URL
    int width = 640, height = 480;
    bool transitions = false;  // animate between Viewpoints; else jump
    std::vector<CPageViewpoint> viewpoints;
    std::vector<CPageTour> tours;
};

// The marker that tells a page this program wrote from any other index.html.
extern const char kPageGenerator[];

std::string PageHtml(const CPageText& page);
