// The Preview window beside the calculator: the picture of what the camera sees. The calculator
// talks to it through these calls only, so that it needs no Qt or GL header.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

// F3 in the calculator window calls open.
void InstallPreviewShortcut(HWND calculator, std::function<void()> open);
// Shows (or raises) the preview, a window of the calculator's own, and draws the camera.
void ShowPreview(HWND calculator, const std::string& position, const std::string& target, const std::string& up);
// After each Update: the camera of the texts the calculator now shows; nothing while no preview
// is open.
void UpdatePreview(const std::string& position, const std::string& target, const std::string& up);
