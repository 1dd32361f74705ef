// CCalcApp: the application. It shows the calculator window and ends when it closes.
#pragma once

#include "platform/framework.h"

class CCalcApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
