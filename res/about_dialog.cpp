// Dialog template 131: About Ovix. The logo button takes its bitmap's size and covers the top.
#include "platform/dialog_template.h"
#include "platform/win_styles.h"
#include "res/resource.h"

namespace {

// Every control is a visible child; labels also take WS_GROUP, so each one starts its own group.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;

// "#128" in the icon static names icon resource 128, which write_rc's ResourceId reads as a
// number. The logo is an owner-drawn bitmap button with a tab stop, so it can take focus and be
// pressed.
constexpr DialogControl kControls[] = {
    {IDOK, "Button", "OK", 50, 81, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, "Static", "#128", 13, 47, 21, 20, kChild | SS_ICON, 0},
    {IDC_STATIC, "Static", "Ovix v1.0", 39, 42, 34, 8, kLabel, 0},
    {IDC_STATIC, "Static", "VRML View Rotation Calculator", 39, 51, 100, 8, kLabel, 0},
    {IDC_STATIC, "Static", "(C) 2026 Ovix developers", 39, 60, 92, 8, kLabel, 0},
    {IDC_LOGO, "Button", "Logo", 6, 7, 56, 14, kChild | BS_OWNERDRAW | BS_BITMAP | WS_TABSTOP, 0},
    {IDC_STATIC, "Static", "See README.TXT", 39, 69, 70, 8, kLabel, 0},
};

}  // namespace

extern const DialogTemplate kAboutDialog;
const DialogTemplate kAboutDialog = {
    "About Ovix", "MS Sans Serif", 8, 0, false, 1, 0, 0, 152, 103,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    kControls,
};
