#include "desktop/maximize_guard.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long the window may take to reach a state before the guard looks again, and how often.
constexpr int kSettleMs = 300;
constexpr int kMaxSettles = 10;

class MaximizeGuard : public QObject {
public:
    explicit MaximizeGuard(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        if (event->type() == QEvent::Show) Watch();
        if (event->type() == QEvent::Resize && m_unpinned) Resized();
        return false;
    }

private:
    void Watch() {
        QWindow* handle = m_window->windowHandle();
        if (handle == nullptr || handle == m_watched) return;
        m_watched = handle;
        // Direct: the request has not reached the compositor yet, so the size limit can still
        // be lifted before its answer comes.
        connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (m_unpinned || (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)) return;
            m_size = m_window->size();
            m_unpinned = true;
            m_settles = 0;
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            QTimer::singleShot(kSettleMs, this, [this] { Settle(); });
        });
    }

    bool Enlarged() const {
        return (m_window->windowHandle()->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
               m_window->size() != m_size;
    }

    // The way back can only start once the large size has arrived: before, the platform has
    // nothing to undo.
    void Resized() {
        if (m_window->size() != m_size) {
            QTimer::singleShot(0, m_window, [this] { m_window->showNormal(); });
        } else if (!Enlarged()) {
            Repin();
        }
    }

    // For a platform that answers late, or not with a new size at all.
    void Settle() {
        if (!m_unpinned) return;
        if (!Enlarged() || ++m_settles > kMaxSettles) {
            Repin();
            return;
        }
        m_window->showNormal();
        QTimer::singleShot(kSettleMs, this, [this] { Settle(); });
    }

    void Repin() {
        m_window->setFixedSize(m_size);
        m_unpinned = false;
    }

    QWidget* m_window;
    QWindow* m_watched = nullptr;
    QSize m_size;
    bool m_unpinned = false;
    int m_settles = 0;
};

}  // namespace

void GuardAgainstMaximize(QWidget* window) { new MaximizeGuard(window); }
