#include "ui/about_dlg.h"

#include "res/resource.h"
#include "ui/credits_dlg.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_BN_CLICKED(IDC_LOGO, OnLogo)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // "Logo" names LOGOU and LOGOD; the button grows to the logo and covers the top of the box.
    m_btnLogo.AutoLoad(IDC_LOGO, this);
    return TRUE;
}

void CAboutDlg::OnLogo() {
    CCreditsDlg dlgCredits;
    dlgCredits.DoModal();
}
