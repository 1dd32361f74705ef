// CAboutDlg: the About box, whose logo opens the Credits.
#pragma once

#include "platform/framework.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;
    void OnLogo();

    DECLARE_MESSAGE_MAP()

private:
    CBitmapButton m_btnLogo;
};
