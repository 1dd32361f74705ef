// Keys a window takes before its dialog's own keyboard handling sees them: F3 for the Preview,
// F1 for Help. The modal loop of every dialog asks here first.
#pragma once

#include <windows.h>

#include <functional>

// While window exists, virtualKey pressed in it or in one of its controls runs action.
void InstallKeyShortcut(HWND window, UINT virtualKey, std::function<void()> action);
// Runs the shortcut the message is for; false when it is for none.
bool RunKeyShortcut(const MSG& message);
