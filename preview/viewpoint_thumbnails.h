// A small picture of each Viewpoint in the Preview's list. They are drawn by the renderer's helper
// in a process of its own (ovix-render --render-all into a private folder), as a scene is tried
// before it is read here: a scene that crashes or blocks Coin takes down or stops only that
// process, and the event loop goes on meanwhile. A scene whose pictures fail has none, quietly.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QTemporaryDir;

class CViewpointThumbnails : public QObject {
    Q_OBJECT

public:
    static constexpr int kWidth = 48;  // each picture's, in pixels (4:3, as a picture's default)
    static constexpr int kHeight = 36;

    // The icons go on list's items, shown at their own size when the list is open (and not in
    // the closed box).
    CViewpointThumbnails(QComboBox* list, QObject* parent);
    ~CViewpointThumbnails() override;

    // Draws the scene's Viewpoints for the items from firstItem on, indices[i] being the listing
    // index ("2", "1.1" in an inlined file) of item firstItem + i; whatever was being drawn for an
    // earlier list is dropped. An empty scene or list only drops it.
    void Start(const QString& scene, const std::vector<std::string>& indices, int firstItem, int timeoutMs = 60000);

signals:
    // The helper has ended; iconsSet is how many items got their picture (0 when it failed).
    void Done(int iconsSet);

private:
    void Stop();
    void Finished(int exitCode, QProcess::ExitStatus status);

    QComboBox* m_list;
    QProcess* m_helper = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
    QTimer m_deadline;
    std::vector<std::string> m_indices;
    int m_firstItem = 0;
};
