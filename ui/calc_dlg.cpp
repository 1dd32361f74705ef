#include "ui/calc_dlg.h"

#include "platform/command_line.h"
#include "preview/preview.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/help_dlg.h"

BEGIN_MESSAGE_MAP(CCalcDlg, CDialog)
    ON_BN_CLICKED(IDC_HELPBTN, OnHelpButton)
    ON_BN_CLICKED(IDC_ABOUT, OnAbout)
    ON_WM_CREATE()
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_UPDATE, OnUpdateButton)
    ON_BN_CLICKED(IDC_COPY, OnCopy)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipNotify)
END_MESSAGE_MAP()

namespace {

// The tip of each control that has one; labels and the icon have none.
struct ToolTip {
    int id;
    const char* text;
};

constexpr ToolTip kToolTips[] = {
    {IDOK, "Exit"},
    {IDC_POSITION, "Enter camera position"},
    {IDC_TARGET, "Enter target position"},
    {IDC_UP, "Enter 'up' direction"},
    {IDC_RESULT, "Result"},
    {IDC_ABOUT, "About Ovix"},
    {IDC_HELPBTN, "Display help"},
    {IDC_UPDATE, "Update result"},
    {IDC_COPY, "Copy result to clipboard"},
};

}  // namespace

CCalcDlg::CCalcDlg(CWnd* pParent) : CDialog(IDD_MAIN, pParent) {}

// The boxes and the members they show; the orientation is shown only inside the result.
void CCalcDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TARGET, m_strTarget);
    DDX_Text(pDX, IDC_POSITION, m_strPosition);
    DDX_Text(pDX, IDC_RESULT, m_strResult);
    DDX_Text(pDX, IDC_UP, m_strUp);
}

void CCalcDlg::ExchangeTexts(bool toMembers) { UpdateData(toMembers ? TRUE : FALSE); }

int CCalcDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    // Only the big icon: the window manager scales it for the title bar.
    if (HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    return 0;
}

BOOL CCalcDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    EnableToolTips(TRUE);

    // "&Preview…", then "&About Ovix" at the end of the system menu, after a separator.
    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        pSysMenu->AppendMenuA(MF_STRING, IDM_PREVIEW, "&Preview…\tF3");
        char strAboutMenu[64];
        if (LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, strAboutMenu, sizeof strAboutMenu) > 0) {
            pSysMenu->AppendMenuA(MF_SEPARATOR);
            pSysMenu->AppendMenuA(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    // The boxes show numbers, which line up in a monospace face. Height 8 is a cell height;
    // the face's smallest size keeps the text as readable as the labels.
    m_pEditFont = new CFont;
    m_pEditFont->CreateFontA(8, 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                             FF_MODERN | DEFAULT_PITCH, "Courier");
    for (int id : {IDC_POSITION, IDC_TARGET, IDC_UP, IDC_RESULT}) {
        SendMessageA(GetDlgItem(m_hWnd, id), WM_SETFONT, reinterpret_cast<WPARAM>(m_pEditFont->m_hObject), TRUE);
    }

    InstallPreviewShortcut(m_hWnd, [this] { OnPreview(); });
    if (!CommandLineScene().empty()) {
        OpenPreviewWhenShown(m_hWnd, [this] { ShowPreview(m_hWnd, m_strPosition, m_strTarget, m_strUp, CommandLineScene()); });
    }

    // The Copy button's caption names its bitmaps COPYU, COPYD and COPYF.
    m_btnCopy.AutoLoad(IDC_COPY, this);

    return TRUE;  // focus on the first tab stop, the Position box
}

BOOL CCalcDlg::DestroyWindow() {
    if (m_pEditFont != nullptr) {
        delete m_pEditFont;
        m_pEditFont = nullptr;
    }
    return CWnd::DestroyWindow();
}

void CCalcDlg::OnHelpButton() {
    CHelpDlg dlgHelp;
    dlgHelp.DoModal();
}

void CCalcDlg::OnAbout() {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}

void CCalcDlg::OnUpdateButton() {
    // While the Preview shows a scene file, its Digits; otherwise the calculator's own two.
    m_nDecimals = PreviewDigits();
    m_bPrecise = m_nDecimals != 2;
    m_bShortNumbers = PreviewShortNumbers();
    OnUpdate();
    UpdatePreview(m_strPosition, m_strTarget, m_strUp);
}

// The picture of the last Update's camera, the one the Result line is for.
void CCalcDlg::OnPreview() { ShowPreview(m_hWnd, m_strPosition, m_strTarget, m_strUp); }

void CCalcDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_PREVIEW) {
        OnPreview();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

// Copies what the Result box shows, not the members, and leaves it selected.
void CCalcDlg::OnCopy() {
    HWND result = GetDlgItem(m_hWnd, IDC_RESULT);
    SendMessageA(result, EM_SETSEL, 0, -1);
    SendMessageA(result, EM_SCROLLCARET, 0, 0);
    SendMessageA(result, WM_COPY, 0, 0);
}

BOOL CCalcDlg::OnToolTipNotify(UINT, NMHDR* pNMHDR, LRESULT*) {
    auto* pTTT = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
    if (!(pTTT->uFlags & TTF_IDISHWND)) return FALSE;
    const int nID = GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom));
    if (nID == 0) return FALSE;
    for (const ToolTip& tip : kToolTips) {
        // The record's field is writable on Windows, but the tooltip only reads the text.
        if (tip.id == nID) pTTT->lpszText = const_cast<char*>(tip.text);
    }
    pTTT->hinst = AfxGetResourceHandle();
    return TRUE;
}
