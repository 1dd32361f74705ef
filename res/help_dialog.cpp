// Dialog template 139: Ovix Help, one static per line of text.
#include "platform/dialog_template.h"
#include "platform/win_styles.h"
#include "res/resource.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Each line is left-aligned and starts its own group.
constexpr DWORD kLine = kChild | SS_LEFT | WS_GROUP;

// Each line of help is its own static, so a line is changed or added here, together with its
// coordinates. The README line is listed second but sits below the body, because a static's place
// on screen comes from its coordinates, not from its place in this list. write_rc writes these
// same entries into the Windows resource script, so the text stays the same in both builds.
constexpr DialogControl kControls[] = {
    {IDOK, "Button", "OK", 65, 172, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, "Static", "Ovix v1.0 Help", 65, 7, 50, 8, kLine, 0},
    {IDC_STATIC, "Static", "For more information, see the README.TXT file.", 7, 154, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "Ovix converts a position/target/up camera model", 7, 22, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "into an axis-angle orientation for the camera. Enter", 7, 33, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "the position, target and up vectors into the", 7, 44, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "appropriate boxes and press 'Update'.  This will", 7, 55, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "calculate the resultant orientation and display it in", 7, 66, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "the result box at the bottom of the window.", 7, 77, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "The input values are triples of floating-point values", 7, 88, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "representing the x, y and z components of the", 7, 99, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "input points/vectors. The output is a VRML", 7, 110, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "Viewpoint node.", 7, 121, 160, 8, kLine, 0},
    {IDC_STATIC, "Static", "The copy button will copy the contents of the result", 7, 132, 162, 8, kLine, 0},
    {IDC_STATIC, "Static", "box onto the clipboard.", 7, 143, 73, 8, kLine, 0},
};

}  // namespace

// The extern declaration gives the const external linkage, so resource_table.cpp can list it under
// IDD_HELP.
extern const DialogTemplate kHelpDialog;
// A modal frame with caption and system menu; DS_SETFONT makes the dialog use the font named here.
const DialogTemplate kHelpDialog = {
    "Ovix Help", "MS Sans Serif", 8, 0, false, 1, 0, 0, 174, 193,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    kControls,
};
