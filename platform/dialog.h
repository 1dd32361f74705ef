// CDialog: a modal dialog built from a template of the program's resources, with data
// exchange between its controls and the program's members.
#pragma once

#include "platform/win_types.h"
#include "platform/wnd.h"

class CDialog;

// One transfer between a dialog's controls and its members; DoDataExchange lists the pairs.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CDialog* m_pDlgWnd;
};

// Moves a control's text to value, or value into the control, as the exchange's direction says.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Creates the window from the template, runs it until EndDialog and destroys it. Returns
    // the code given to EndDialog (IDOK, IDCANCEL), or -1 when the window could not be made.
    INT_PTR DoModal();
    void EndDialog(int nResult);

    // TRUE: controls to members; FALSE: members to controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // After the controls exist, before the dialog shows. Fills the controls from the members;
    // returning TRUE puts the focus on the first tab stop.
    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // IDOK: take the controls' texts, then end with IDOK.
    virtual void OnOK();
    // IDCANCEL, Escape and the close box: end with IDCANCEL.
    virtual void OnCancel();

    UINT m_nIDTemplate;

    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;
    bool m_bEnded = false;  // EndDialog ran, perhaps before the window showed
};
