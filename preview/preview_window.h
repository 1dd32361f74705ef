// CPreviewWindow: the picture from the calculator's camera, of the reference scene or of a scene
// file opened with its button or dropped onto it. Remembers its size and place.
#pragma once

#include <QLabel>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "render/render_camera.h"

class CSceneRenderer;

// The GL view: Coin draws in the widget's own context.
class CPreviewView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CPreviewView(QWidget* parent);
    ~CPreviewView() override;

    void SetCamera(const std::optional<CRenderCamera>& camera);
    // False with a one-line message when the file cannot be shown (the reference scene is then).
    bool LoadScene(const QString& path, QString& message);
    void UseReferenceScene();
    int Frames() const { return m_frames; }

signals:
    // Coin's messages about what it drew (a missing texture), one line each.
    void Messages(const QString& text);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    std::unique_ptr<CSceneRenderer> m_renderer;
    std::optional<CRenderCamera> m_camera;
    int m_frames = 0;
};

class CPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewWindow(QWidget* calculator);
    ~CPreviewWindow() override;

    // The camera of the three texts; one that does not parse shows nothing but a note.
    void SetCamera(const std::string& position, const std::string& target, const std::string& up);
    CPreviewView* View() const { return m_view; }

public slots:
    // A slot, so that the tests reach it by name in the module they did not link.
    void OpenScene(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ChooseScene();
    void SaveGeometry();
    void ShowMessage(const QString& text);

    QPushButton* m_open = nullptr;
    QPushButton* m_reference = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_sceneName = nullptr;
    CPreviewView* m_view = nullptr;
};
