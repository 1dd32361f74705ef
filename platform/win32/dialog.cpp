#include "platform/dialog.h"

#include <commctrl.h>

#include <string>

#include "platform/resource_module.h"
#include "platform/win32/bitmap_button_draw.h"
#include "platform/win32/key_shortcut.h"
#include "platform/win32/utf16.h"
#include "platform/win_app.h"

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
        value = Utf8(text);
    } else {
        SetWindowTextW(control, Utf16(value).c_str());
    }
}

namespace {

// A dialog's messages go to its object's map; what the map leaves goes to the dialog manager.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        dialog->m_hWnd = hwnd;
        // The dialog manager sends WM_CREATE before the dialog has its object: it comes here,
        // before the controls are filled, as it would on a window of the program's own.
        CREATESTRUCTA create{};
        create.hwndParent = GetParent(hwnd);
        create.style = static_cast<LONG>(GetWindowLongW(hwnd, GWL_STYLE));
        if (dialog->WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
            dialog->EndDialog(-1);
            return TRUE;
        }
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (dialog == nullptr) return FALSE;
    LRESULT result = 0;
    switch (message) {
    case WM_NOTIFYFORMAT:
        // The layer's notification records (the tooltips' TOOLTIPTEXT) are the 8-bit ones.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, NFR_ANSI);
        return TRUE;
    case WM_DRAWITEM:
        return DrawBitmapButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
        // wParam names the control that sends it: a tooltip puts its tool there instead.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const auto id = static_cast<WPARAM>(static_cast<UINT>(GetDlgCtrlID(header->hwndFrom)));
        if (!dialog->OnWndMsg(message, id, lParam, &result)) return FALSE;
        break;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return FALSE;
    default:
        if (!dialog->OnWndMsg(message, wParam, lParam, &result)) return FALSE;
        break;
    }
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

// The keys the application takes in any of its dialogs: F1 is its Help command.
bool RunApplicationKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_F1) return false;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnWndMsg(WM_COMMAND, MAKEWPARAM(ID_HELP, BN_CLICKED), 0, nullptr);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    if (m_hWnd != nullptr) return -1;
    // Without a parent, the window that is active now: the dialog is modal to it.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : GetActiveWindow();
    m_nModalResult = -1;
    m_bEnded = false;
    HWND window = CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (window == nullptr) return -1;

    if (!m_bEnded) {
        if (owner != nullptr) EnableWindow(owner, FALSE);
        ShowWindow(window, SW_SHOW);
        MSG message;
        while (!m_bEnded) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got <= 0) {
                // WM_QUIT is for the loop outside this one.
                if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (RunKeyShortcut(message) || RunApplicationKey(message)) continue;
            if (!IsDialogMessageW(window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // Enabled again before this window goes, so that the system activates the owner.
        if (owner != nullptr) EnableWindow(owner, TRUE);
    }
    const int result = m_nModalResult;
    DestroyWindow();
    if (owner != nullptr) SetActiveWindow(owner);
    return result;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    // Wakes the modal loop if the call came from outside its messages.
    if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
