/*
 * Only ties the class to the IDD_CREDITS template, which holds all it shows.
 */
#include "ui/credits_dlg.h"

#include "res/resource.h"

CCreditsDlg::CCreditsDlg() : CDialog(IDD_CREDITS) {}
