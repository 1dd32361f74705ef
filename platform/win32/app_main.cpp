// The Windows program's entry point: the common controls (version 6, as the manifest asks),
// then the application object.
#include <windows.h>
#include <commctrl.h>

#include "platform/win_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return 1;
    // A dialog program's InitInstance returns FALSE when its window has closed; there is no
    // application loop after it.
    if (!app->InitInstance()) return 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
