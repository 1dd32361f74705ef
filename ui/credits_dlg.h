// CCreditsDlg: who made Ovix and with what. Its OK button and Escape close it.
#pragma once

#include "platform/framework.h"

class CCreditsDlg : public CDialog {
public:
    CCreditsDlg();
};
