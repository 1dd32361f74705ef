// The Preview window beside the calculator: the picture of what the camera sees. The calculator
// talks to it through these calls only, so that it needs no Qt or GL header.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

// F3 in the calculator window calls open; so does the window's first turn of its event loop,
// once it is shown, when the command line named a scene (ovix FILE).
void InstallPreviewShortcut(HWND calculator, std::function<void()> open);
void OpenPreviewWhenShown(HWND calculator, std::function<void()> open);
// Shows (or raises) the preview, a window of the calculator's own, and draws the camera. Opened
// for the first time, it shows the last scene it showed, if that is still there; given a scene,
// it shows that one instead.
void ShowPreview(HWND calculator, const std::string& position, const std::string& target, const std::string& up,
                 const std::string& scene = {});
// The decimals the calculator's Update writes with: 2, with its own solver, unless the Preview
// shows a scene file (its Digits setting; anything but 2 takes the precise solver).
int PreviewDigits();
// Whether the Update writes each number without its trailing zeros (and no "-0"): while the
// Preview's Digits is Auto and a Viewpoint of its scene is in the boxes, whose numbers then read
// as the file writes them.
bool PreviewShortNumbers();
// After each Update: the camera of the texts the calculator now shows; nothing while no preview
// is open.
void UpdatePreview(const std::string& position, const std::string& target, const std::string& up);
