// The scenes the Preview showed last, most recent first (up to 8), offered again from a button's
// menu and kept in the settings; files that are gone are not offered.
#pragma once

#include <QString>
#include <QStringList>
#include <QToolButton>

class CRecentScenes : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kMost = 8;
    explicit CRecentScenes(QWidget* parent);

    // A scene just shown: first in the list.
    void Add(const QString& path);
    // The most recent one that still exists, empty when none does.
    QString Last() const;

signals:
    void Chosen(const QString& path);

private:
    QStringList Existing() const;
    void Rebuild();
};
