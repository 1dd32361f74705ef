#include "desktop/modal_reach.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <xcb/xcb.h>

namespace {

// internalWinId, so that no window is created just to be compared.
QWidget* TopLevelWithWindowId(WId id) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() == id) return widget;
    }
    return nullptr;
}

bool IsOutOfSight(const QWidget* dialog) {
    return dialog->isMinimized() || dialog->windowHandle() == nullptr || !dialog->windowHandle()->isExposed();
}

// The user reached for window, which a modal dialog blocks: when that dialog (or one below
// it) is out of sight, every open modal dialog comes back and the top one takes the focus.
void BringBackModalDialogs(QWidget* window) {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || window == nullptr || window == top) return;
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) return;
    QWidgetList outOfSight;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isModal() && widget->isVisible() && IsOutOfSight(widget)) outOfSight.append(widget);
    }
    if (outOfSight.isEmpty()) return;
    for (QWidget* dialog : outOfSight) {
        if (dialog->isMinimized()) dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
        dialog->show();
        if (dialog != top) dialog->raise();
    }
    top->raise();
    top->activateWindow();
}

// Qt drops the input of a blocked window before any widget sees it, and on X11 hands the focus
// to the modal dialog, which goes nowhere while it is not mapped: so the window system's own
// events are watched.
class ModalReach : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ModalReach(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("ovixModalReach")); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto now = std::chrono::steady_clock::now();
        xcb_window_t window = XCB_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            window = reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
            break;
        case XCB_FOCUS_IN: {
            // The window manager giving the window the focus, not a grab coming and going; nor
            // its handing the focus on just after the dialog went, which the user did not ask for.
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->mode == XCB_NOTIFY_MODE_NORMAL && focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
                now - m_dialogWent > kFocusHandOn) {
                window = focus->event;
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const QWidget* unmapped = TopLevelWithWindowId(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            if (unmapped != nullptr && unmapped->isModal()) m_dialogWent = now;
            break;
        }
        default:
            break;
        }
        if (window != XCB_NONE) {
            // After Qt has handled the event, so that its own idea of the windows is current.
            QMetaObject::invokeMethod(this, [window] { BringBackModalDialogs(TopLevelWithWindowId(window)); },
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Window managers pass the focus on at once; no user gets back to the window this fast.
    static constexpr std::chrono::milliseconds kFocusHandOn{500};
    std::chrono::steady_clock::time_point m_dialogWent{};
};

}  // namespace

void KeepModalDialogsReachable() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<QObject*>(QStringLiteral("ovixModalReach"), Qt::FindDirectChildrenOnly)) return;
    app->installNativeEventFilter(new ModalReach(app));
}
