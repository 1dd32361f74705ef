// Identifiers of the program's resources and of the controls in its dialogs.
#pragma once

#define IDS_ABOUTBOX 1
#define IDD_MAIN 102
#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 131
#define IDD_CREDITS 138
#define IDD_HELP 139

#define IDC_POSITION 1000
#define IDC_TARGET 1001
#define IDC_UP 1002
#define IDC_RESULT 1003
#define IDC_ABOUT 1004
#define IDC_HELPBTN 1005
#define IDC_UPDATE 1006
#define IDC_COPY 1008
#define IDC_LOGO 1017

#define IDM_ABOUTBOX 0x0010
#define IDM_PREVIEW 0x0020
