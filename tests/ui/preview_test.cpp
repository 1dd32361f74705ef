// The Preview window under a real X server and under a nested weston, both the test's own:
// F3 opens it beside the calculator, a camera typed and Enter changes its picture, which then
// shows the target's marker at the centre; a scene that cannot be read shows its message and
// leaves the calculator working; the window's size comes back at the next opening.
#include <stdlib.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "render/scene_renderer.h"
#include "res/resource.h"
#include "scene/scene_model_load.h"
#include "scene/viewpoint_pick.h"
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
        (void)QTest::qWaitFor([&] { return (preview = FindPreview()) != nullptr; }, 1000);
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
        EXPECT_TRUE(message->text().contains(QStringLiteral("broken.wrl:3:1: expected '}' to close the Box opened at 2:18"))) << message->text().toStdString();
        EXPECT_FALSE(message->text().contains(QLatin1Char('\n')));
        TypeInto(window, IDC_POSITION, "0 5 0");
        TypeInto(window, IDC_TARGET, "0 0 0");
        TypeInto(window, IDC_UP, "0 0 -1");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");

        // An X3D scene is drawn, less what VRML97 lacks, which the message names; its
        // Viewpoints are listed.
        const std::string x3d = work + "/lacking.x3d";
        std::ofstream(x3d) << "<X3D><Scene><Viewpoint description='Near' position='0 0 5'/>"
                              "<Shape><Box/></Shape><Shape><TriangleSet/></Shape></Scene></X3D>\n";
        ASSERT_TRUE(QMetaObject::invokeMethod(preview, "OpenScene", Q_ARG(QString, QString::fromStdString(x3d))));
        const QString lacking = QStringLiteral("lacking.x3d: left out what VRML97 has no form for: TriangleSet");
        EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().contains(lacking); }, 20000))
            << message->text().toStdString();
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 2);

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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QString BoxText(QWidget* window, int id) {
    auto* box = qobject_cast<QLineEdit*>(GetDlgItem(window, id));
    return box ? box->text() : QStringLiteral("(no box)");
}

// Clicks Write to Scene and answers its question with button; returns the question's text.
QString WriteToScene(QWidget* preview, QMessageBox::StandardButton button) {
    auto* write = preview->findChild<QPushButton*>(QStringLiteral("writeToScene"));
    if (write == nullptr || !write->isEnabled()) return QStringLiteral("(no enabled Write to Scene button)");
    QString question;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->text();
            box->button(button)->click();
        }
    });
    poll.start(50);
    write->click();  // returns once the question is answered
    return question;
}

// Side stands under a Transform that turns it a quarter about y and moves it: it looks along -x
// from (15, 0, 0). The box's centre is (3, 4, 0), sqrt(160) away, so Target comes out at
// 15 - sqrt(160) along x.
const char kViewpointScene[] = R"(#VRML V2.0 utf8
DEF Front Viewpoint { position 0 0 10 }
Transform { translation 10 0 0 rotation 0 1 0 1.5707963267948966
  children DEF Side Viewpoint { position 0 0 5 description "side" } }
Transform { translation 3 4 0 children Shape { geometry Box { } } }
)";

void RunViewpointScript(const std::string& work) {
    int argc = 1;
    char name[] = "ui_preview_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    const std::string scene = work + "/viewpoints.wrl";
    std::ofstream(scene) << kViewpointScene;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunModal(dlg, [&](QDialog* window) {
        QWidget* preview = PressF3(window);
        ASSERT_NE(preview, nullptr) << "F3 opened no preview";
        auto* write = preview->findChild<QPushButton*>(QStringLiteral("writeToScene"));
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_TRUE(write && list);
        EXPECT_FALSE(write->isEnabled()) << "Write to Scene without a scene";
        ASSERT_TRUE(QMetaObject::invokeMethod(preview, "OpenScene", Q_ARG(QString, QString::fromStdString(scene))));
        ASSERT_EQ(list->count(), 3);  // the prompt, then the listing
        EXPECT_EQ(list->itemText(1).toStdString(), "1 Front");
        EXPECT_EQ(list->itemText(2).toStdString(), "2 Side \"side\"");
        EXPECT_FALSE(write->isEnabled()) << "Write to Scene before a Viewpoint is chosen";

        list->setCurrentIndex(2);
        emit list->activated(2);
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "15 0 0");
        EXPECT_EQ(BoxText(window, IDC_TARGET).toStdString(), "2.350889 0 0");
        EXPECT_EQ(BoxText(window, IDC_UP).toStdString(), "0 1 0");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        // The calculator keeps the sign bit of its zero, as it always has.
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 15 0 0 orientation 0 1 -0 1.57 }");

        // Cancelled, the file is as it was; confirmed, it lists the new position.
        TypeInto(window, IDC_POSITION, "15 2 0");
        const std::string before = ReadAll(scene);
        const QString question = WriteToScene(preview, QMessageBox::Cancel);
        EXPECT_TRUE(question.contains(QString::fromStdString(scene)) && question.contains(QStringLiteral("Viewpoint 2 (Side)")))
            << question.toStdString();
        EXPECT_EQ(ReadAll(scene), before);
        WriteToScene(preview, QMessageBox::Yes);
        CSceneModel model;
        std::string error;
        ASSERT_EQ(LoadScene(scene, model, &error), 0) << error;
        const std::vector<CViewpointPick> picks = ViewpointPicks(model);
        ASSERT_EQ(picks.size(), 2u);
        ASSERT_TRUE(picks[1].world);
        EXPECT_NEAR(picks[1].world->position.x, 15, 0.01);
        EXPECT_NEAR(picks[1].world->position.y, 2, 0.01);
        EXPECT_NEAR(picks[1].world->position.z, 0, 0.01);
        EXPECT_EQ(list->currentIndex(), 2) << "the Viewpoint is no longer chosen";

        // The file changed under the Preview: Side is gone, so the write fails with one line
        // and leaves the file.
        std::ofstream(scene) << "#VRML V2.0 utf8\nDEF Front Viewpoint { position 0 0 10 }\n";
        const std::string shrunk = ReadAll(scene);
        WriteToScene(preview, QMessageBox::Yes);
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("there is no Viewpoint 2"))) << message->text().toStdString();
        EXPECT_FALSE(message->text().contains(QLatin1Char('\n')));
        EXPECT_EQ(ReadAll(scene), shrunk);

        preview->close();
        QTest::keyClick(window, Qt::Key_Escape);
    });
}

// A script of the preview on xcb, under this test process's own Xvfb and settings folder.
void RunOnX11(void (*script)(const std::string& work)) {
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.path.c_str(), 1);
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    script(work.path);
}

TEST(PreviewWindow, OnX11ListsAndWritesTheScenesViewpoints) { RunOnX11(RunViewpointScript); }

TEST(PreviewWindow, OnX11ShowsTheTypedCameraAndSurvivesABrokenScene) { RunOnX11(RunPreviewScript); }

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
