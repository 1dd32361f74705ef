// The Preview window under a real X server and under a nested weston, both the test's own:
// F3 opens it beside the calculator, a camera typed and Enter changes its picture, which then
// shows the target's marker at the centre; a scene that cannot be read shows its message and
// leaves the calculator working; the window's size comes back at the next opening.
#include <stdlib.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "render/scene_renderer.h"
#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/weston_server.h"
#include "tests/ui/xvfb_server.h"
#include "ui/calc_dlg.h"

namespace {

constexpr int kStepTimeoutMs = 15000;

struct Centroid {
    double x = 0, y = 0;
    int count = 0;
};

Centroid Find(const QImage& image, const unsigned char rgb[3]) {
    Centroid c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - rgb[0]) < 40 && std::abs(qGreen(p) - rgb[1]) < 40 && std::abs(qBlue(p) - rgb[2]) < 40) {
                c.x += x;
                c.y += y;
                ++c.count;
            }
        }
    }
    if (c.count > 0) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

// The Preview lives in a module the calculator loads: found by its name, not its class.
QWidget* FindPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("ovixPreview") && widget->isVisible()) return widget;
    }
    return nullptr;
}

void TypeInto(QWidget* window, int id, const char* text) {
    QWidget* box = GetDlgItem(window, id);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(text));
}

// A folder of the test's own, removed afterwards.
struct TempDir {
    TempDir() {
        char name[] = "/tmp/ovix-preview-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// F3 in the calculator opens the preview. It is a shortcut of the calculator's window, which
// must have the keyboard; a compositor may give it a little after the window shows, so F3 is
// pressed again each second until the preview is there. Null if it never came.
QWidget* PressF3(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActiveWindow(); }, kStepTimeoutMs))
        << "the calculator did not get the keyboard";
    QWidget* preview = nullptr;
    for (int second = 0; second < kStepTimeoutMs / 1000 && preview == nullptr; ++second) {
        QTest::keyClick(window->focusWidget(), Qt::Key_F3);
        QTest::qWaitFor([&] { return (preview = FindPreview()) != nullptr; }, 1000);
    }
    return preview;
}

void RunPreviewScript(const std::string& work) {
    int argc = 1;
    char name[] = "ui_preview_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Qt reads XDG_CONFIG_HOME once a process: point it at this test's folder in any case.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));

    CCalcDlg dlg;
    dlg.SetDefaults();
    QSize sizeWhenClosed;
    RunModal(dlg, [&](QDialog* window) {
        QWidget* preview = PressF3(window);
        ASSERT_NE(preview, nullptr) << "F3 opened no preview";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        auto* view = preview->findChild<QOpenGLWidget*>();
        ASSERT_NE(view, nullptr);
        int swapped = 0;
        QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { ++swapped; });
        view->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return swapped > 0; }, kStepTimeoutMs)) << "no picture drawn";
        const QImage before = view->grabFramebuffer();

        // A camera off to the side, looking at a target away from the origin.
        TypeInto(window, IDC_POSITION, "6 4 8");
        TypeInto(window, IDC_TARGET, "1 0.5 -2");
        TypeInto(window, IDC_UP, "0 1 0");
        const int frames = swapped;
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return swapped > frames; }, kStepTimeoutMs)) << "Update drew nothing";
        const QImage after = view->grabFramebuffer();
        EXPECT_NE(before, after) << "the picture did not change";
        const Centroid target = Find(after, kTargetMarkerRgb), up = Find(after, kUpMarkerRgb);
        ASSERT_GT(target.count, 0);
        ASSERT_GT(up.count, 0);
        const double cx = (after.width() - 1) / 2.0, cy = (after.height() - 1) / 2.0;
        std::printf("picture %dx%d: target marker at %.2f,%.2f, up marker at %.2f,%.2f\n", after.width(),
                    after.height(), target.x, target.y, up.x, up.y);
        EXPECT_NEAR(target.x, cx, 1.0);
        EXPECT_NEAR(target.y, cy, 1.0);
        EXPECT_NEAR(up.x, target.x, 1.0);
        EXPECT_LT(up.y, target.y - 10);

        // A broken scene: its message in the preview, the reference scene still drawn, the
        // calculator still answering.
        const std::string broken = work + "/broken.wrl";
        QFile file(QString::fromStdString(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#VRML V2.0 utf8\nShape { geometry Box {\n");
        file.close();
        ASSERT_TRUE(QMetaObject::invokeMethod(preview, "OpenScene", Q_ARG(QString, QString::fromStdString(broken))));
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("broken.wrl: Expected '}'"))) << message->text().toStdString();
        EXPECT_FALSE(message->text().contains(QLatin1Char('\n')));
        TypeInto(window, IDC_POSITION, "0 5 0");
        TypeInto(window, IDC_TARGET, "0 0 0");
        TypeInto(window, IDC_UP, "0 0 -1");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");

        preview->resize(420, 330);
        QTest::qWait(0);
        sizeWhenClosed = preview->size();
        preview->close();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    ASSERT_FALSE(sizeWhenClosed.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(work + "/ovix/ovix.conf")) << "no settings written";

    // The next start: a new calculator and preview, the same size.
    CCalcDlg again;
    again.SetDefaults();
    RunModal(again, [&](QDialog* window) {
        QWidget* preview = PressF3(window);
        ASSERT_NE(preview, nullptr) << "F3 opened no preview";
        EXPECT_EQ(preview->size(), sizeWhenClosed);
        preview->close();
        QTest::keyClick(window, Qt::Key_Escape);
    });
}

TEST(PreviewWindow, OnX11ShowsTheTypedCameraAndSurvivesABrokenScene) {
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.path.c_str(), 1);
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    RunPreviewScript(work.path);
}

TEST(PreviewWindow, OnWaylandShowsTheTypedCameraAndSurvivesABrokenScene) {
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.path.c_str(), 1);
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    WestonServer weston;
    ASSERT_TRUE(weston.Start(xvfb.Display(), 800, 600, kStepTimeoutMs, &error)) << error;
    for (const std::string& change : weston.ClientEnv()) {
        const auto equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    // weston's X11 seat has its keyboard once the pointer has been in its window.
    RunToEnd({"xdotool", "mousemove", "5", "300"}, {"DISPLAY=" + xvfb.Display()}, kStepTimeoutMs);
    RunPreviewScript(work.path);
}

}  // namespace
