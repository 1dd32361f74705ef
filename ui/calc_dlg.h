// CCalcDlg: the calculator window. Three boxes for the camera's position, target and up
// vectors, a read-only box with the Viewpoint line, and Update, Help, About, Exit and Copy.
// The texts and their computation come from CCalcCore; this class shows them.
#pragma once

#include "calc/calc_core.h"
#include "platform/framework.h"

class CCalcDlg : public CDialog, public CCalcCore {
public:
    explicit CCalcDlg(CWnd* pParent = nullptr);

    BOOL DestroyWindow() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void ExchangeTexts(bool toMembers) override;

    void OnHelpButton();
    void OnAbout();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnCopy();
    // Update, then the preview's picture from the new texts.
    void OnUpdateButton();
    void OnPreview();
    BOOL OnToolTipNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    CFont* m_pEditFont = nullptr;
    CBitmapButton m_btnCopy;
};
