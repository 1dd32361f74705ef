// CNavigation: steering the Preview's camera by looking. It turns the picture's pointer, wheel,
// pinch and key events into camera moves (camera/camera_moves.h), writes each new camera into
// the calculator's boxes and presses its Update, so that the Result line is always the picture.
#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_moves.h"

class CPreviewView;
class QWidget;

class CNavigation : public QObject {
    Q_OBJECT
public:
    // Steers what view shows through the boxes of calculator.
    CNavigation(CPreviewView* view, QWidget* calculator);

    // The texts of the camera the picture now shows (after every Update). Outside a gesture
    // each new one is a step of the history that Undo goes back through.
    void Shown(const std::string& position, const std::string& target, const std::string& up);
    // How a vector goes into a box, and the smallest step its text tells apart (the camera comes
    // no closer to the target than ten of them). By default as the calculator's Update writes.
    void SetBoxText(std::function<std::string(const CVector3&)> text, double step);
    // The gestures in one sentence, for the picture's tooltip.
    static QString Hint();
    // The world's up that orbiting turns about, through the Target (+y unless the scene says
    // otherwise), whatever Up the camera has.
    void SetWorldUp(const CVector3& up) { m_worldUp = up; }
    // While held (a tour playing), the cameras shown are not steps of the history; the one shown
    // when it is let go is, so that the whole play is one step.
    void HoldHistory(bool hold);

public slots:
    // The scene's bounding box (or the origin and the target on the reference scene) framed
    // along the same view.
    void ViewAll();
    // Back and forward through the cameras shown, one gesture a step.
    void Undo();
    void Redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { kNone, kOrbit, kDolly, kPan };
    struct Texts {
        std::string position, target, up;
        bool operator==(const Texts&) const = default;
    };

    bool Begin(Drag drag, QPointF at);
    void Follow(QPointF at);
    void ApplyDrag();
    void EndDrag();
    bool Key(int key, Qt::KeyboardModifiers modifiers);
    void Wheel(double notches);
    void EndWheel();
    // One step from the shown camera, not part of a gesture.
    void Step(const std::function<CCamera(const CCamera&)>& move);
    void Write(const CCamera& camera);
    void WriteTexts(const Texts& texts);
    void Remember(const Texts& texts);
    CViewSize ViewSize() const;

    CPreviewView* m_view;
    QWidget* m_calculator;
    std::function<std::string(const CVector3&)> m_boxText;
    double m_boxStep = 0.01;
    CVector3 m_worldUp{0, 1, 0};

    std::optional<CCamera> m_shown;  // parsed from the texts last shown
    bool m_writing = false;          // while our own Update runs
    Texts m_shownTexts;

    // The gesture under way: its start camera and the whole movement so far.
    Drag m_drag = Drag::kNone;
    CCamera m_start;
    QPointF m_press, m_latest;
    double m_tiltOffset = 0;  // what the tilt lost against a pole, so that turning back answers at once
    bool m_applyPending = false;
    double m_wheelNotches = 0;  // forward turns of the wheel run under way, pinches included
    bool m_wheeling = false;
    QTimer m_wheelEnd;

    std::vector<Texts> m_history;
    std::size_t m_at = 0;
    bool m_historyHeld = false;
};
