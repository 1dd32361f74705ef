// Dialog template 138: Credits, opened from the logo in About.
#include "platform/dialog_template.h"
#include "platform/win_styles.h"
#include "res/resource.h"

namespace {

// Every control is a visible child of the dialog.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Each line of text is centred and starts its own group.
constexpr DWORD kLine = kChild | SS_CENTER | WS_GROUP;

// write_rc writes these entries into the Windows resource script, so text changed here shows in
// both builds.
constexpr DialogControl kControls[] = {
    {IDOK, "Button", "OK", 46, 61, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, "Static", "Ovix v1.0 Credits...", 7, 7, 130, 8, kLine, 0},
    {IDC_STATIC, "Static", "Written by the Ovix developers", 7, 21, 130, 8, kLine, 0},
    {IDC_STATIC, "Static", "Window toolkit: Qt 6", 7, 32, 130, 8, kLine, 0},
    {IDC_STATIC, "Static", "Tested with GoogleTest", 7, 43, 130, 8, kLine, 0},
};

}  // namespace

// The extern declaration gives the const external linkage, so resource_table.cpp can refer to it.
extern const DialogTemplate kCreditsDialog;
const DialogTemplate kCreditsDialog = {
    "Credits", "MS Sans Serif", 8, 0, false, 1, 0, 0, 144, 82,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    kControls,
};
