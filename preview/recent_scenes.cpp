/*
 * Keeps the Preview's recent scenes in the application settings as absolute paths, most recent
 * first. Add writes the list, while Last, the button's enabled state and the menu all read it
 * through Existing, which drops every path that is no longer a regular file. The menu is rebuilt
 * each time it is about to show, and choosing an entry emits Chosen with its path.
 */
#include "preview/recent_scenes.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

const char kKey[] = "preview/recentScenes";

QStringList Saved() { return QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).value(kKey).toStringList(); }

}  // namespace

CRecentScenes::CRecentScenes(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("recentScenes"));
    setText(QStringLiteral("Re&cent"));
    setToolTip(QStringLiteral("Open one of the last scenes shown again"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    // Built when opened, so that a file removed meanwhile is not offered.
    connect(menu(), &QMenu::aboutToShow, this, &CRecentScenes::Rebuild);
    // Enabled only when a saved path still exists at construction; after that only Add enables it.
    setEnabled(!Existing().isEmpty());
}

void CRecentScenes::Add(const QString& path) {
    // The absolute path makes one file reached by two spellings a single entry, and removeAll
    // before prepend moves a repeat to the front instead of listing it twice.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = Saved();
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kMost) list.removeLast();
    QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).setValue(kKey, list);
    setEnabled(true);
}

QString CRecentScenes::Last() const {
    const QStringList list = Existing();
    return list.isEmpty() ? QString() : list.front();
}

QStringList CRecentScenes::Existing() const {
    QStringList list;
    for (const QString& path : Saved()) {
        if (QFileInfo(path).isFile()) list << path;
    }
    return list;
}

void CRecentScenes::Rebuild() {
    menu()->clear();
    int number = 0;
    for (const QString& path : Existing()) {
        // "&1 hall.wrl  (/home/me/scenes)": the name first, where it lives after.
        const QFileInfo info(path);
        QString name = info.fileName(), folder = info.path();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));  // not a shortcut letter
        folder.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu()->addAction(QStringLiteral("&%1 %2  (%3)").arg(++number).arg(name, folder));
        connect(action, &QAction::triggered, this, [this, path] { emit Chosen(path); });
    }
    if (number == 0) menu()->addAction(QStringLiteral("No recent scenes"))->setEnabled(false);
}
