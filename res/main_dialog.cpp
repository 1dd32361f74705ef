// Dialog template 102: the calculator window. Positions are dialog units; the order of the
// controls is the tab order.
#include "platform/dialog_template.h"
#include "platform/win_styles.h"
#include "res/resource.h"

namespace {

// Labels add their own alignment and WS_GROUP to this base.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Update is the default push button, so Enter in any edit presses it. Result is a read-only
// multiline edit that keeps its tab stop, so its text can still be focused and selected. Exit
// carries IDOK, the id a dialog's OK button uses. Copy is owner-drawn, so the program paints it
// rather than Windows.
constexpr DialogControl kControls[] = {
    {IDC_POSITION, "Edit", "", 48, 7, 136, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {IDC_TARGET, "Edit", "", 48, 31, 136, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {IDC_UP, "Edit", "", 48, 55, 136, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {IDC_RESULT, "Edit", "", 48, 77, 136, 40,
     kChild | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, WS_EX_STATICEDGE},
    {IDC_UPDATE, "Button", "&Update", 191, 7, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDC_HELPBTN, "Button", "&Help", 191, 31, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_ABOUT, "Button", "&About", 191, 55, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDOK, "Button", "E&xit", 191, 103, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, "Static", "Position:", 7, 7, 29, 14, kChild | SS_LEFT | SS_CENTERIMAGE | WS_GROUP, 0},
    {IDC_STATIC, "Static", "Target:", 7, 34, 24, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {IDC_STATIC, "Static", "Up:", 7, 58, 12, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {IDC_STATIC, "Static", "Result:", 7, 78, 23, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {IDC_STATIC, "Static", "#128", 220, 76, 20, 20, kChild | SS_ICON, 0},
    {IDC_COPY, "Button", "Copy", 191, 79, 16, 14, kChild | BS_OWNERDRAW | WS_TABSTOP, 0},
};

}  // namespace

// The extern declaration gives the const external linkage, so resource_table.cpp can list it under
// IDD_MAIN.
extern const DialogTemplate kMainDialog;
// Unlike About, Credits and Help, this window has no modal frame: WS_VISIBLE shows it when it is
// created, and WS_MINIMIZEBOX lets it be minimised.
const DialogTemplate kMainDialog = {
    "Ovix", "MS Sans Serif", 8, 0, false, 1, 0, 0, 248, 124,
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT, 0,
    kControls,
};
