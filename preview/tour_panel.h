// CTourPanel: a camera tour made in the Preview. Add Key takes the camera in the calculator's
// Position, Target and Up as the next key; the keys are listed, removed and moved. Play runs the
// tour in the picture at its real speed along the path ovix-cli renders (camera/tour_path.h),
// writing each instant into the boxes and pressing Update; Write Tour to Scene adds it to the
// open scene file in place, as ovix-cli --scene F --add-tour KEYS --in-place does.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "camera/tour_path.h"
#include "scene/model/viewpoint_match.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class CTourPanel : public QWidget {
    Q_OBJECT
public:
    // Reads and writes the boxes of calculator. Hidden until its ShowButton is checked.
    CTourPanel(QWidget* calculator, QWidget* parent);
    ~CTourPanel() override;

    // The checkable button that shows and hides the panel, for the window's message row: no
    // taller than a line of text, so that the row and the picture keep their size.
    QToolButton* ShowButton() const { return m_show; }
    // The scene file shown (empty for the reference scene) and the version it was listed from:
    // a write is refused when the file is no longer that version.
    void SetScene(const QString& path, const CFileVersion& version);
    // After each Update: the decimals the boxes are written with while playing, and the
    // picture's field of view, which the tour's Viewpoint takes when it is not VRML's default.
    void Shown(int boxDecimals, double fieldOfView);

public slots:
    // Slots, so that the tests reach them by name in the module they did not link.
    void AddKey();
    void RemoveKey();
    void MoveKeyUp();
    void MoveKeyDown();
    void Play();
    void Stop();
    void WriteToScene();

signals:
    // One line for the window's message line.
    void Message(const QString& text);
    // The tour is in the file, which the window reads again; text says so.
    void SceneWritten(const QString& text);
    // Play reached the end of a tour that does not loop; the boxes hold its last key.
    void Finished();
    // Play began (true) or ended: the instants between are one step back for Undo, not hundreds.
    void Playing(bool playing);

private:
    struct CKey {
        CTourKey camera;
        QString texts[3];  // position, target, up as the boxes had them
    };

    void Tick();
    void WriteBoxes(const CTourKey& camera);
    void ListKeys(int current);
    void EnableButtons();
    QString BoxText(int id) const;

    QWidget* m_calculator;
    QToolButton* m_show = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QDoubleSpinBox* m_duration = nullptr;
    QCheckBox* m_loop = nullptr;
    QCheckBox* m_bind = nullptr;  // the tour first in the scene, started when it loads
    QLineEdit* m_name = nullptr;  // the tour's DEF name, and its nodes' after it
    QPushButton* m_play = nullptr;
    QPushButton* m_write = nullptr;

    std::vector<CKey> m_keys;
    QString m_scenePath;
    CFileVersion m_version;
    int m_boxDecimals = 2;
    double m_fieldOfView = 0.785398163397448;  // VRML's pi/4

    // While playing: the path, the clock since Play and the timer that asks for the next instant.
    std::unique_ptr<CTourPath> m_path;
    double m_playDuration = 0;
    bool m_playLoop = false;
    QElapsedTimer m_clock;
    QTimer m_ticks;
};
