// The Qt window behind a CDialog: built from a dialog template, it turns clicks, Enter,
// Escape and the close box into the dialog's messages.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"
#include "platform/menu.h"

class CaptionBar;
class CWnd;
class QHelpEvent;
class QMenu;

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    DialogWindow(CWnd* owner, const DialogTemplate& dialogTemplate, QWidget* parent);

    // Creates the template's controls in template order, which is also the tab order.
    void CreateControls();
    // Focus on the first control that is a tab stop, its text selected if it is an edit box.
    void FocusFirstTabStop();

    const DialogBaseUnits& BaseUnits() const { return m_units; }

    void SetToolTipsEnabled(bool enabled) { m_toolTips = enabled; }

    // nullptr when the template has no WS_SYSMENU.
    CMenu* SystemMenu() const { return m_systemMenu.get(); }
    // Back to the standard entries the window's styles allow.
    void ResetSystemMenu();
    // Opens the system menu at a point of the screen.
    void OpenSystemMenu(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* CreateControl(const DialogControl& control);
    void SendCommand(int id, QWidget* control);
    void SendHelpCommand();
    void AskForToolTip(QHelpEvent* event);

    CWnd* m_owner;
    const DialogTemplate& m_template;
    DialogBaseUnits m_units;
    bool m_toolTips = false;
    std::unique_ptr<CMenu> m_systemMenu;
    // Only where the window draws its own caption; the controls' places are counted from
    // m_clientOrigin, which is then below it.
    CaptionBar* m_caption = nullptr;
    QPoint m_clientOrigin;
    int m_clientWidth = 0;
};
