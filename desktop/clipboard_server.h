// The copied line outlives the window: when Ovix ends owning the clipboard and nobody else
// will keep its text, a small detached process of its own goes on serving it.
#pragma once

// The hidden argument that starts the serving mode: "ovix --serve-clipboard [TIME]". The text
// comes on standard input; TIME is the X server time at which the window took the clipboard.
inline constexpr char kServeClipboardOption[] = "--serve-clipboard";

// Called as the window program ends, with the application still alive. On an X server with
// no clipboard manager (a manager takes the text from Qt itself), hands the text and the time
// the window took the clipboard to a new serving process, without waiting for it.
void KeepClipboardAfterExit();

// The serving mode: reads the text to the end of standard input (at most 1 MiB), takes the
// clipboard with it, unless another program took it after TIME, and returns once another
// program takes it. Says why in one line on standard error when it cannot serve.
int ServeClipboard(int argc, char* argv[]);
