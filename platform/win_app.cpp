/*
 * Gives the application object its Qt side, with g_app set and cleared the same way. OnHelp clicks
 * the first enabled direct child push button of the active modal widget whose text without '&' is
 * "Help". Buttons nested deeper are not searched.
 */
#include "platform/win_app.h"

#include <QApplication>
#include <QPushButton>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }

void CWinApp::OnHelp() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    for (QPushButton* button : dialog->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("Help") && button->isEnabled()) {
            button->click();
            return;
        }
    }
}
