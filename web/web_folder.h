// ovix-cli --web: a folder that shows a scene in a browser. The page (index.html), the scene and
// every file it reads under scene/, and the X3D runtime under x_ite/. The folder is made beside
// its place and renamed there once complete: on any failure nothing is left, and an older page
// is replaced only when told (force), never a folder that holds a file the scene reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CWebRequest {
    std::string scene;
    std::string out;  // the folder
    int width = 640, height = 480;
    std::string title;  // empty: the scene's file name
    bool transitions = false;
    bool force = false;
    std::string runtime;  // the runtime's folder (FindWebRuntime)
    // Asked between files: true stops the writing, and nothing is left of it.
    std::function<bool()> stopRequested;
};

// The exit status: 0 written; 1 the scene cannot be read; 2 the folder cannot or may not be
// written, or the writing was stopped. Each problem, and each file the scene names that is not there, is one line in
// messages, ready to follow "ovix-cli: ".
int WriteWebFolder(const CWebRequest& request, std::vector<std::string>& messages);
