// A scripted left drag over the Preview (real pointer events, xdotool's XTest) with a scene file,
// the picture 640x480, the calculator's boxes following: frames per second during the drag, and
// the delay from the last motion event reaching the Preview to the frame that shows it on screen.
// Run under an X server of the caller's (Mesa's llvmpipe draws).
// usage: navigation_drag SCENE.wrl [STEPS]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "res/resource.h"
#include "ui/calc_dlg.h"

namespace {

// Notes when the last pointer motion reached the picture.
class MotionClock : public QObject {
public:
    explicit MotionClock(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 lastNs = -1;
    qint64 firstNs = -1;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            lastNs = m_clock.nsecsElapsed();
            if (firstNs < 0) firstNs = lastNs;
            ++events;
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

QString Position(QWidget* calculator) {
    auto* box = qobject_cast<QLineEdit*>(GetDlgItem(calculator, IDC_POSITION));
    return box ? box->text() : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: navigation_drag SCENE.wrl [STEPS]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    int status = 1;
    CCalcDlg dlg;
    dlg.SetDefaults();
    QTimer::singleShot(0, [&] {
        auto* calculator = qobject_cast<QWidget*>(dlg.m_hWnd);
        ShowPreview(calculator, "0 12 24", "0 0 0", "0 1 0");
        QWidget* preview = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ovixPreview")) preview = widget;
        }
        auto* view = preview ? preview->findChild<QOpenGLWidget*>() : nullptr;
        if (view == nullptr) {
            std::fprintf(stderr, "navigation_drag: no Preview\n");
            dlg.EndDialog(1);
            return;
        }
        view->setFixedSize(640, 480);
        preview->move(0, 0);
        QMetaObject::invokeMethod(preview, "OpenScene", Q_ARG(QString, QString::fromLocal8Bit(argv[1])));
        if (!QTest::qWaitForWindowExposed(preview, 20000)) {
            dlg.EndDialog(1);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        struct Frame {
            qint64 ns;
            QString position;
        };
        std::vector<Frame> frames;
        QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { frames.push_back({clock.nsecsElapsed(), Position(calculator)}); });
        view->update();
        (void)QTest::qWaitFor([&] { return !frames.empty(); }, 20000);
        MotionClock motion(clock);
        view->installEventFilter(&motion);

        // Round the scene and back, a motion every 4 ms, as a fast pointer sends them.
        const QPoint origin = view->mapToGlobal(QPoint(320, 240)) * view->devicePixelRatioF();
        QStringList script = {"mousemove", QString::number(origin.x()), QString::number(origin.y()), "mousedown", "1"};
        for (int i = 1; i <= steps; ++i) {
            const double t = 2 * M_PI * i / steps;
            script << "mousemove" << QString::number(origin.x() + std::lround(250 * std::sin(t)))
                   << QString::number(origin.y() + std::lround(60 * std::sin(2 * t))) << "sleep" << "0.004";
        }
        script << "mousemove" << QString::number(origin.x() + 37) << QString::number(origin.y() + 11) << "mouseup" << "1";
        QProcess xdotool;
        QEventLoop wait;
        QObject::connect(&xdotool, &QProcess::finished, &wait, &QEventLoop::quit);
        xdotool.start(QStringLiteral("xdotool"), script);
        wait.exec();
        // Whatever is still on its way is drawn by now.
        QTest::qWait(500);
        view->removeEventFilter(&motion);
        const QString final = Position(calculator);
        qint64 shownNs = -1;
        int during = 0;
        for (const Frame& frame : frames) {
            if (frame.ns >= motion.firstNs && frame.ns <= motion.lastNs) ++during;
            if (shownNs < 0 && frame.ns >= motion.lastNs && frame.position == final) shownNs = frame.ns;
        }
        if (motion.events < 2 || shownNs < 0) {
            std::fprintf(stderr, "navigation_drag: %d motion events, last frame %s\n", motion.events,
                         shownNs < 0 ? "never shown" : "shown");
            dlg.EndDialog(1);
            return;
        }
        const double seconds = (motion.lastNs - motion.firstNs) / 1e9;
        std::printf("navigation drag, %dx%d, %d motion events in %.2f s: %.1f frames per second, last event on screen "
                    "after %.1f ms\n",
                    view->width(), view->height(), motion.events, seconds, during / seconds, (shownNs - motion.lastNs) / 1e6);
        status = 0;
        preview->close();
        dlg.EndDialog(0);
    });
    dlg.DoModal();
    return status;
}
