/*
 * AppendMenuA adds to the QMenu behind m_hMenu; each command's identifier rides in its action's
 * data, and the call fails while no menu is attached.
 */
#include "platform/menu.h"

#include <QAction>
#include <QMenu>

BOOL CMenu::AppendMenuA(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    if (m_hMenu == nullptr) return FALSE;
    if (nFlags & MF_SEPARATOR) {
        m_hMenu->addSeparator();
        return TRUE;
    }
    QAction* action = m_hMenu->addAction(QString::fromLocal8Bit(lpszNewItem ? lpszNewItem : ""));
    action->setData(QVariant::fromValue<qulonglong>(nIDNewItem));
    action->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    return TRUE;
}
