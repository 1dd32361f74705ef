#include "ui/calc_app.h"

#include "ui/calc_dlg.h"

CCalcApp theApp;

BOOL CCalcApp::InitInstance() {
    Enable3dControlsStatic();

    CCalcDlg dlg;
    m_pMainWnd = &dlg;
    dlg.SetDefaults();
    dlg.DoModal();

    // The window has closed: no message loop, the program ends.
    return FALSE;
}
