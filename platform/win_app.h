// CWinApp: the one application object. The program defines it globally; the platform's main
// starts the toolkit and calls InitInstance, and ends when it returns FALSE.
#pragma once

#include "platform/message_map.h"
#include "platform/win_types.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // TRUE would run an application message loop; a dialog program returns FALSE.
    virtual BOOL InitInstance();

    // Controls take the platform's own look. Qt draws every control in the style of the
    // desktop it runs on, so there is nothing to switch on.
    BOOL Enable3dControlsStatic() { return TRUE; }

    // The default Help command (F1). The program names no help file, so there is nothing to
    // open but the active dialog's own Help button: it is pressed when there is one, and
    // otherwise nothing happens.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName;
};

// The program's application object, or nullptr before it is constructed.
CWinApp* AfxGetApp();
