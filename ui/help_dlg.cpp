/*
 * Only ties the class to the IDD_HELP template, which holds all it shows.
 */
#include "ui/help_dlg.h"

#include "res/resource.h"

CHelpDlg::CHelpDlg() : CDialog(IDD_HELP) {}
