// The program's resources: which template, string, icon and bitmap goes by which name.
#include "platform/resource_module.h"
#include "res/resource.h"

extern const DialogTemplate kMainDialog;
extern const DialogTemplate kAboutDialog;
extern const DialogTemplate kCreditsDialog;
extern const DialogTemplate kHelpDialog;

namespace {

constexpr DialogResource kDialogs[] = {
    {IDD_MAIN, &kMainDialog},
    {IDD_ABOUTBOX, &kAboutDialog},
    {IDD_CREDITS, &kCreditsDialog},
    {IDD_HELP, &kHelpDialog},
};

constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Ovix"},
};

// Icon group 128 holds 32x32 and 16x16 in 16 colours and 32x32 in 256 colours.
// Each image also comes drawn at twice the size, for screens at 200%.
constexpr ImageResource kIcons[] = {
    {"#128", ":/res/ovix.ico", ":/res/ovix@2x.png"},
};

constexpr ImageResource kBitmaps[] = {
    {"COPYU", ":/res/copyu.bmp", ":/res/copyu@2x.png"},
    {"COPYD", ":/res/copyd.bmp", ":/res/copyd@2x.png"},
    {"COPYF", ":/res/copyf.bmp", ":/res/copyf@2x.png"},
    {"LOGOU", ":/res/logou.bmp", ":/res/logou@2x.png"},
    {"LOGOD", ":/res/logod.bmp", ":/res/logod@2x.png"},
};

constexpr VersionInfo kVersion = {
    "1.0.0.1",
    "1, 0, 0, 1",
    "1, 0, 0, 1",
    "Ovix Application",
    "The Ovix developers",
    "Copyright (C) 2026 the Ovix developers",
    "Ovix",
    "Ovix",
    "ovix",
};

}  // namespace

const ResourceModule g_resourceModule = {kDialogs, kStrings, kIcons, kBitmaps, &kVersion};
