// CHelpDlg: how to use the calculator, in a few lines. Its OK button and Escape close it.
#pragma once

#include "platform/framework.h"

class CHelpDlg : public CDialog {
public:
    CHelpDlg();
};
