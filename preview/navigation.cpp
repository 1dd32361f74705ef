#include "preview/navigation.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/window_functions.h"
#include "preview/preview_window.h"
#include "res/resource.h"

namespace {

constexpr double kKeyTurn = 5 * std::numbers::pi / 180;
constexpr double kNotch = 0.9;         // one wheel notch in: 10 % of the distance
constexpr double kDragDolly = 3.0;     // a drag the picture's height long: e^3 farther or closer
constexpr int kWheelRunEndMs = 400;    // a pause that ends one turn of the wheel as a step
constexpr std::size_t kHistory = 1000;

// Where the pointer is on the view, to the device pixel. Qt Widgets round an event's position
// to whole logical pixels, which at 200 % is half a device pixel off; its place in the window
// they keep exact.
QPointF ExactPosition(const QWidget* view, const QMouseEvent* mouse) {
    return view->mapFrom(view->window(), mouse->scenePosition());
}

}  // namespace

CNavigation::CNavigation(CPreviewView* view, QWidget* calculator)
    : QObject(view), m_view(view), m_calculator(calculator), m_boxText([](const CVector3& v) { return v.Format(2); }) {
    view->setFocusPolicy(Qt::StrongFocus);
    view->setToolTip(Hint());
    view->installEventFilter(this);
    m_wheelEnd.setSingleShot(true);
    connect(&m_wheelEnd, &QTimer::timeout, this, &CNavigation::EndWheel);
}

QString CNavigation::Hint() {
    return QStringLiteral(
        "Drag to turn around the target, right-drag or wheel to come closer, middle- or Shift-drag to move "
        "across, double-click to look at a point, arrows and +/- to step, Home to see all, Ctrl+Z to go back.");
}

void CNavigation::SetBoxText(std::function<std::string(const CVector3&)> text, double step) {
    m_boxText = std::move(text);
    m_boxStep = step;
}

void CNavigation::Shown(const std::string& position, const std::string& target, const std::string& up) {
    // Typed or chosen elsewhere: a turn of the wheel under way is over.
    if (!m_writing) EndWheel();
    CCamera camera;
    if (!camera.position.Parse(position) || !camera.target.Parse(target) || !camera.up.Parse(up)) {
        m_shown.reset();
        return;
    }
    m_shown = camera;
    m_shownTexts = {position, target, up};
    if (m_drag == Drag::kNone && !m_wheeling && !m_historyHeld) Remember(m_shownTexts);
}

void CNavigation::HoldHistory(bool hold) {
    m_historyHeld = hold;
    if (!hold && m_shown) Remember(m_shownTexts);
}

bool CNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers keys = mouse->modifiers();
        Drag drag = Drag::kNone;
        if (mouse->button() == Qt::LeftButton) {
            drag = keys & Qt::ShiftModifier ? Drag::kPan : keys & Qt::ControlModifier ? Drag::kDolly : Drag::kOrbit;
        } else if (mouse->button() == Qt::RightButton) {
            drag = Drag::kDolly;
        } else if (mouse->button() == Qt::MiddleButton) {
            drag = Drag::kPan;
        }
        if (drag == Drag::kNone || m_drag != Drag::kNone) return false;
        m_view->setFocus(Qt::MouseFocusReason);
        return Begin(drag, ExactPosition(m_view, mouse));
    }
    case QEvent::MouseMove:
        if (m_drag == Drag::kNone) return false;
        Follow(ExactPosition(m_view, static_cast<QMouseEvent*>(event)));
        return true;
    case QEvent::MouseButtonRelease:
        if (m_drag == Drag::kNone) return false;
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            Follow(ExactPosition(m_view, static_cast<QMouseEvent*>(event)));
            EndDrag();
        }
        return true;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier) return false;
        if (const std::optional<CVector3> point = m_view->PickPoint(ExactPosition(m_view, mouse))) {
            Step([&](const CCamera& camera) { return LookAt(camera, *point); });
        }
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Notches are 120 eighths of a degree; a touchpad's fine scroll comes in parts of one,
        // so it dollies in proportion. Where only pixels are given, a pixel counts as an eighth.
        const double notches = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() / 120.0
                                                             : wheel->pixelDelta().y() / 120.0;
        if (notches != 0) Wheel(notches);
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
        // Fingers apart by a part of their distance come as much closer.
        Wheel(-std::log1p(gesture->value()) / std::log(kNotch));
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        return Key(key->key(), key->modifiers());
    }
    default:
        return false;
    }
}

bool CNavigation::Begin(Drag drag, QPointF at) {
    if (!m_shown) return false;
    EndWheel();
    m_drag = drag;
    m_start = *m_shown;
    m_press = m_latest = at;
    m_tiltOffset = 0;
    return true;
}

// Motion is merged: only the latest position is drawn, once the events waiting are read.
void CNavigation::Follow(QPointF at) {
    m_latest = at;
    if (m_applyPending) return;
    m_applyPending = true;
    QMetaObject::invokeMethod(this, &CNavigation::ApplyDrag, Qt::QueuedConnection);
}

void CNavigation::ApplyDrag() {
    m_applyPending = false;
    if (m_drag == Drag::kNone) return;
    const QPointF moved = m_latest - m_press;
    const double height = std::max(1, m_view->height());
    switch (m_drag) {
    case Drag::kOrbit: {
        // Half a turn for a drag across the picture's whole width, the same rate up and down;
        // the scene follows the pointer.
        const double perPixel = std::numbers::pi / std::max(1, m_view->width());
        const double wanted = perPixel * moved.y() + m_tiltOffset;
        const double tilt = ClampTilt(m_start, wanted, m_worldUp);
        m_tiltOffset += tilt - wanted;
        Write(Orbit(m_start, -perPixel * moved.x(), tilt, m_worldUp));
        break;
    }
    case Drag::kDolly:
        // Up the picture comes closer.
        Write(Dolly(m_start, std::exp(kDragDolly * moved.y() / height), 10 * m_boxStep));
        break;
    case Drag::kPan:
        Write(Pan(m_start, moved.x(), moved.y(), ViewSize()));
        break;
    case Drag::kNone:
        break;
    }
}

void CNavigation::EndDrag() {
    if (m_applyPending) ApplyDrag();
    m_drag = Drag::kNone;
    if (m_shown) Remember(m_shownTexts);
}

void CNavigation::Wheel(double notches) {
    if (m_drag != Drag::kNone || (!m_wheeling && !m_shown)) return;
    if (!m_wheeling) {
        m_wheeling = true;
        m_start = *m_shown;
        m_wheelNotches = 0;
    }
    m_wheelNotches += notches;
    m_wheelEnd.start(kWheelRunEndMs);
    Write(Dolly(m_start, std::pow(kNotch, m_wheelNotches), 10 * m_boxStep));
}

void CNavigation::EndWheel() {
    if (!m_wheeling) return;
    m_wheeling = false;
    m_wheelEnd.stop();
    if (m_shown) Remember(m_shownTexts);
}

bool CNavigation::Key(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    // Shift and an arrow moves across by a tenth of the picture, the camera going the arrow's way.
    const double across = std::max(1, m_view->height()) / 10.0;
    const CViewSize view = ViewSize();
    const double closest = 10 * m_boxStep;
    std::function<CCamera(const CCamera&)> move;
    switch (key) {
    case Qt::Key_Left:
        move = [&](const CCamera& c) { return shift ? Pan(c, across, 0, view) : Orbit(c, -kKeyTurn, 0, m_worldUp); };
        break;
    case Qt::Key_Right:
        move = [&](const CCamera& c) { return shift ? Pan(c, -across, 0, view) : Orbit(c, kKeyTurn, 0, m_worldUp); };
        break;
    case Qt::Key_Up:
        move = [&](const CCamera& c) { return shift ? Pan(c, 0, across, view) : Orbit(c, 0, kKeyTurn, m_worldUp); };
        break;
    case Qt::Key_Down:
        move = [&](const CCamera& c) { return shift ? Pan(c, 0, -across, view) : Orbit(c, 0, -kKeyTurn, m_worldUp); };
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_PageUp:
        move = [&](const CCamera& c) { return Dolly(c, kNotch, closest); };
        break;
    case Qt::Key_Minus:
    case Qt::Key_PageDown:
        move = [&](const CCamera& c) { return Dolly(c, 1 / kNotch, closest); };
        break;
    case Qt::Key_Home:
        ViewAll();
        return true;
    default:
        return false;
    }
    Step(move);
    return true;
}

void CNavigation::ViewAll() {
    if (!m_shown) return;
    std::pair<CVector3, CVector3> box;
    if (const auto scene = m_view->SceneBox()) {
        box = *scene;
    } else {
        // The reference scene grows with the distance: frame what it is about, the origin
        // and the target.
        const CVector3& t = m_shown->target;
        box = {{std::min(0.0, t.x), std::min(0.0, t.y), std::min(0.0, t.z)},
               {std::max(0.0, t.x), std::max(0.0, t.y), std::max(0.0, t.z)}};
    }
    const double fieldOfView = ViewSize().fieldOfView;
    Step([&](const CCamera& camera) { return ::ViewAll(camera, box.first, box.second, fieldOfView); });
}

void CNavigation::Step(const std::function<CCamera(const CCamera&)>& move) {
    EndWheel();
    if (!m_shown || m_drag != Drag::kNone) return;
    Write(move(*m_shown));
}

void CNavigation::Write(const CCamera& camera) {
    WriteTexts({m_boxText(camera.position), m_boxText(camera.target), m_boxText(camera.up)});
}

// As the user would: the texts into the boxes, then Update, which rewrites them and hands the
// Preview the camera it then draws (Shown).
void CNavigation::WriteTexts(const Texts& texts) {
    const std::pair<int, const std::string*> boxes[] = {
        {IDC_POSITION, &texts.position}, {IDC_TARGET, &texts.target}, {IDC_UP, &texts.up}};
    for (const auto& [id, text] : boxes) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(m_calculator, id))) {
            box->setText(QString::fromStdString(*text));
        }
    }
    m_writing = true;
    if (auto* update = qobject_cast<QAbstractButton*>(GetDlgItem(m_calculator, IDC_UPDATE))) update->click();
    m_writing = false;
}

void CNavigation::Remember(const Texts& texts) {
    if (!m_history.empty() && m_history[m_at] == texts) return;
    if (!m_history.empty()) m_history.resize(m_at + 1);
    m_history.push_back(texts);
    if (m_history.size() > kHistory) m_history.erase(m_history.begin());
    m_at = m_history.size() - 1;
}

void CNavigation::Undo() {
    if (m_drag != Drag::kNone || m_history.empty()) return;
    EndWheel();
    if (m_at == 0) return;
    --m_at;
    WriteTexts(m_history[m_at]);
}

void CNavigation::Redo() {
    if (m_drag != Drag::kNone || m_history.empty()) return;
    EndWheel();
    if (m_at + 1 >= m_history.size()) return;
    ++m_at;
    WriteTexts(m_history[m_at]);
}

CViewSize CNavigation::ViewSize() const {
    CViewSize size;
    size.width = std::max(1, m_view->width());
    size.height = std::max(1, m_view->height());
    if (const auto& camera = m_view->Camera()) size.fieldOfView = camera->fieldOfView;
    return size;
}
