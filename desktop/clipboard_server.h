// The copied line outlives the window: when Ovix ends owning the clipboard and nobody else
// will keep its text, a small detached process of its own goes on serving it.
#pragma once

// The hidden argument that starts the serving mode; the text comes on standard input.
inline constexpr char kServeClipboardOption[] = "--serve-clipboard";

// Called as the window program ends, with the application still alive. On an X server with
// no clipboard manager (a manager takes the text from Qt itself), hands the text to a new
// serving process, without waiting for it.
void KeepClipboardAfterExit();

// The serving mode: reads the text to the end of standard input, takes the clipboard with it
// and returns once another program takes the clipboard.
int ServeClipboard(int argc, char* argv[]);
