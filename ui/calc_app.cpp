#include "ui/calc_app.h"

#include "ui/calc_dlg.h"

// F1 goes to the default Help command.
BEGIN_MESSAGE_MAP(CCalcApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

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
