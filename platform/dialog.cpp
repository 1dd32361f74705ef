/*
 * Runs modal dialogs built from resource templates and moves text between controls and CString
 * members. DoModal makes the DialogWindow, sends WM_CREATE, creates the controls and calls
 * OnInitDialog. It then runs the event loop, unless EndDialog has already run. m_bEnded lets
 * EndDialog stop the dialog before it shows, and it keeps EndDialog's code as the result in place
 * of exec's. DDX_Text picks the widget's own text accessor by its Qt class.
 */
#include "platform/dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/dialog_window.h"
#include "desktop/modal_reach.h"
#include "platform/resource_module.h"
#include "platform/window_functions.h"

namespace {

// Widgets of any other class give an empty string.
CString WindowText(HWND control) {
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        text = line->text();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        text = box->toPlainText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
    }
    return text.toLocal8Bit().toStdString();
}

void SetWindowText(HWND control, const CString& value) {
    const QString text = QString::fromLocal8Bit(value.data(), static_cast<qsizetype>(value.size()));
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // New text starts with the caret before it and the box scrolled to its beginning;
        // Qt would leave the caret at the end and show only the tail of a long line.
        line->setText(text);
        line->setCursorPosition(0);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    // With no such control the member is left unchanged in both directions.
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = WindowText(control);
    } else {
        SetWindowText(control, value);
    }
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
    // -1 also when this dialog already has a window, that is, while it is already running.
    if (dialogTemplate == nullptr || m_hWnd != nullptr) return -1;

    auto* window = new DialogWindow(this, *dialogTemplate, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    m_hWnd = window;
    m_nModalResult = -1;
    m_bEnded = false;

    CREATESTRUCT create{window->parentWidget(), dialogTemplate->caption, dialogTemplate->style};
    // A WM_CREATE handler that answers -1 stops creation before any control exists.
    if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow();
        return -1;
    }
    window->CreateControls();
    if (OnInitDialog()) window->FocusFirstTabStop();
    // An EndDialog call from OnInitDialog or WM_CREATE skips the event loop entirely.
    if (!m_bEnded) {
        KeepModalDialogsReachable();
        const int shown = window->exec();
        // exec's own return counts only when the dialog closed without EndDialog.
        if (!m_bEnded) m_nModalResult = shown;
    }
    const int result = m_nModalResult;
    DestroyWindow();
    return result;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    // Before exec has started, done only records the code; m_bEnded is what keeps the loop from
    // starting.
    if (auto* window = qobject_cast<QDialog*>(m_hWnd)) window->done(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    // The exchange never reports a failure, so OnOK always goes on to EndDialog.
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// The base dialog pairs no controls, so UpdateData moves nothing until a subclass lists them.
void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
