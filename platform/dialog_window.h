// The Qt window behind a CDialog: built from a dialog template, it turns clicks, Enter,
// Escape and the close box into the dialog's messages.
#pragma once

#include <QDialog>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

class CWnd;

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    DialogWindow(CWnd* owner, const DialogTemplate& dialogTemplate, QWidget* parent);

    // Creates the template's controls in template order, which is also the tab order.
    void CreateControls();
    // Focus on the first control that is a tab stop, its text selected if it is an edit box.
    void FocusFirstTabStop();

    const DialogBaseUnits& BaseUnits() const { return m_units; }

protected:
    void reject() override;

private:
    QWidget* CreateControl(const DialogControl& control);
    void SendCommand(int id, QWidget* control);

    CWnd* m_owner;
    const DialogTemplate& m_template;
    DialogBaseUnits m_units;
};
