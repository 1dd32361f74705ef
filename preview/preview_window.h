// CPreviewWindow: the picture from the calculator's camera, of the reference scene or of a scene
// file opened with its button or dropped onto it. Remembers its size and place.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/checked_files.h"
#include "render/render_camera.h"
#include "scene/model/viewpoint_match.h"
#include "scene/model/viewpoint_pick.h"

class CDigitsSetting;
class CRecentScenes;
class CNavigation;
class CSceneRenderer;
class CViewpointThumbnails;
class CTourPanel;

// The least height of the picture, in the window's pixels.
inline constexpr int kLeastPicture = 120;

// The GL view: Coin draws in the widget's own context.
class CPreviewView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit CPreviewView(QWidget* parent);
    ~CPreviewView() override;

    void SetCamera(const std::optional<CRenderCamera>& camera);
    // False with a one-line message when the file cannot be shown (the reference scene is then).
    // checked, when given, is what the trial read: only those files, in those versions.
    bool LoadScene(const QString& path, QString& message, const CCheckedFiles* checked = nullptr);
    void UseReferenceScene();
    std::optional<CVector3> SceneCenter() const;
    std::optional<CVector3> SceneHalfSize() const;
    std::optional<std::pair<CVector3, CVector3>> SceneBox() const;
    const std::optional<CRenderCamera>& Camera() const { return m_camera; }
    // The scene's surface point under a point of the widget; nothing on the background.
    std::optional<CVector3> PickPoint(const QPointF& at);
    int Frames() const { return m_frames; }
    // Whether LoadScene is reading a scene (its event loop going on meanwhile).
    bool Reading() const { return m_reading; }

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
    bool m_reading = false;
    // The calculator ended while a read was blocked (a FIFO a library opened, say): the reading
    // thread was left to the end of the process, and with it the renderer it uses.
    bool m_abandoned = false;
};

class CPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewWindow(QWidget* calculator);
    ~CPreviewWindow() override;

    // The camera of the three texts; one that does not parse shows nothing but a note.
    void SetCamera(const std::string& position, const std::string& target, const std::string& up);
    CPreviewView* View() const { return m_view; }
    // The decimals the calculator's Update writes with: 2, its own, unless a scene file is shown.
    int CalculatorDigits() const;
    // Each number without its trailing zeros: at Auto, while a Viewpoint of the scene is chosen.
    bool CalculatorShortNumbers() const;
    // At the first opening: the last scene shown, if it is still there.
    void ReopenLastScene();

public slots:
    // A slot, so that the tests reach it by name in the module they did not link. Shows the
    // scene from its first Viewpoint, or whole from the front when it has none.
    void OpenScene(const QString& path);
    // The listing's Viewpoint number (from 1) fills the calculator's Position, Target and Up,
    // and the calculator updates.
    void ChooseViewpoint(int number);
    // Aims the chosen Viewpoint in the file at the calculator's Position, Target and Up, once
    // confirmed.
    void WriteToScene();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChooseScene();
    void SaveGeometry();
    // Its first line under the picture, every line in the tooltip.
    void ShowMessage(const QString& text);
    // Grows the window by the tour panel's height where the screen has room, and gives it back.
    void ShowTourPanel(bool shown);
    void KeepHalfForThePicture();
    // Draws the file and lists its Viewpoints; false (the reference scene drawn) when it cannot.
    bool LoadScene(const QString& path, const CCheckedFiles* checked = nullptr);
    void ListViewpoints(const QString& path);
    void ShowWholeScene();
    // Puts the texts in the calculator's boxes and presses its Update.
    void UpdateCalculator(const CPickTexts& texts);

    static constexpr double kDefaultFieldOfView = 0.785398163397448;  // VRML's pi/4

    QComboBox* m_viewpoints = nullptr;
    CDigitsSetting* m_digits = nullptr;
    QPushButton* m_write = nullptr;
    QString m_scenePath;  // the file shown, empty for the reference scene
    CFileVersion m_listedVersion;  // the file's version the list was read from
    std::vector<CViewpointPick> m_picks;
    std::vector<CListedViewpoint> m_listed;  // what identifies each of m_picks
    std::vector<int> m_autoDigits;           // Auto's decimals for each of m_picks
    int m_sceneDigits = 2;                   // Auto's decimals before one is chosen
    int m_chosen = 0;     // the listing number chosen, 0 for none
    double m_fieldOfView = kDefaultFieldOfView;  // the chosen Viewpoint's, for the picture
    std::optional<double> m_orthoHeight;  // the chosen OrthoViewpoint's extent: a parallel picture
    // What orbiting keeps level: +y, or the up of the frame of the scene's first Viewpoint where
    // that frame stands the world upright by quarter turns (WorldUpOfFrame).
    CVector3 m_worldUp{0, 1, 0};

    QPushButton* m_open = nullptr;
    CRecentScenes* m_recent = nullptr;
    QPushButton* m_reference = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_sceneName = nullptr;
    CPreviewView* m_view = nullptr;
    QPushButton* m_viewAll = nullptr;
    CNavigation* m_navigation = nullptr;  // steers m_view through the calculator's boxes
    CViewpointThumbnails* m_thumbnails = nullptr;  // a small picture on each of m_viewpoints' items
    CTourPanel* m_tour = nullptr;         // the camera tour, below the picture
    int m_grownForTour = 0;               // what the window grew by when the tour panel opened
    int m_tourSpacing = 6;
};
