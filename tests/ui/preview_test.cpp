// The Preview window under a real X server and under a nested weston, both the test's own:
// F3 opens it beside the calculator, a camera typed and Enter changes its picture, which then
// shows the target's marker at the centre; a scene that cannot be read shows its message and
// leaves the calculator working, as one the renderer's trial cannot finish by its deadline does;
// the window's size comes back at the next opening.
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QMessageBox>
#include <QPushButton>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "render/scene_renderer.h"
#include "res/resource.h"
#include "scene/model/scene_model_load.h"
#include "scene/model/viewpoint_pick.h"
#include "tests/ui/child_process.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/preview_script.h"
#include "tests/ui/weston_server.h"
#include "tests/ui/xvfb_server.h"
#include "ui/calc_dlg.h"

namespace {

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

void TypeInto(QWidget* window, int id, const char* text) {
    QWidget* box = GetDlgItem(window, id);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(text));
}

// The application of one script, with its settings in the test's own folder (Qt reads
// XDG_CONFIG_HOME once a process, so it is pointed there in any case).
struct ScriptApplication {
    explicit ScriptApplication(const std::string& work) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    }
    int argc = 1;
    char name[17] = "ui_preview_tests";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
};

void RunPreviewScript(const std::string& work) {
    const ScriptApplication application(work);

    CCalcDlg dlg;
    dlg.SetDefaults();
    QSize sizeWhenClosed;
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        // On Wayland the compositor places it: the first time at its own size, not made narrower
        // to fit beside a calculator whose place nobody knows.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            EXPECT_EQ(preview->width(), std::min(480, preview->screen()->availableGeometry().width()));
        }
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
        OpenIn(preview, broken);
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("broken.wrl:3:1: expected '}' to close the Box opened at 2:18"))) << message->text().toStdString();
        EXPECT_FALSE(message->text().contains(QLatin1Char('\n')));
        TypeInto(window, IDC_POSITION, "0 5 0");
        TypeInto(window, IDC_TARGET, "0 0 0");
        TypeInto(window, IDC_UP, "0 0 -1");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");

        // A scene that crashed Coin in this process (a colour index past its colours) is drawn
        // without its colours; one that names a FIFO where only Coin looks (through a PROTO's
        // IS) is tried in the helper first and refused in one line; one that multiplies a node by
        // DEF/USE ten levels deep (10^10 drawings) is drawn less the nodes past the bound, in the
        // helper and here alike. The calculator goes on.
        ::mkfifo((work + "/fifo").c_str(), 0600);
        const std::pair<const char*, const char*> hostile[] = {
            {"colours.wrl", "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                            "coordIndex [ 0 1 2 -1 ] color Color { color [ 1 0 0 ] } colorPerVertex FALSE "
                            "colorIndex [ 99999999 ] } }\n"},
            {"through.wrl", "PROTO T [ field MFString u \"\" ] { Shape { appearance Appearance { texture "
                            "ImageTexture { url IS u } } geometry Box { } } }\nT { u \"fifo\" }\n"},
            {"multiplied.wrl", "DEF G0 Shape { geometry Box { } }\n"},
        };
        const char* why[] = {"colours.wrl: IndexedFaceSet: its colours do not match its indices; drawn without them",
                             "through.wrl: not read: a file name in it names no regular file",
                             "multiplied.wrl: more than 1000000 nodes drawn, counting each DEF drawn again by USE; "
                             "the nodes past them are left out"};
        const char* typed[] = {"0 6 0", "0 7 0", "0 8 0"};
        for (int i = 0; i < 3; ++i) {
            std::ofstream scene(work + "/" + hostile[i].first);
            scene << "#VRML V2.0 utf8\n" << hostile[i].second;
            for (int level = 1; i == 2 && level <= 10; ++level) {
                scene << "DEF G" << level << " Group { children [";
                for (int use = 0; use < 10; ++use) scene << " USE G" << level - 1;
                scene << " ] }\n";
            }
            scene.close();
            OpenIn(preview, work + "/" + hostile[i].first);
            EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().contains(QString::fromLatin1(why[i])); },
                                        kStepTimeoutMs))
                << message->text().toStdString();
            // Opening a scene shows it whole, which fills all three boxes: the camera is typed anew.
            TypeInto(window, IDC_POSITION, typed[i]);
            TypeInto(window, IDC_TARGET, "0 0 0");
            TypeInto(window, IDC_UP, "0 0 -1");
            QTest::keyClick(window->focusWidget(), Qt::Key_Return);
            EXPECT_EQ(dlg.m_strResult, "Viewpoint { position " + std::string(typed[i]) + " orientation -1 0 0 1.57 }");
        }

        // An X3D scene is drawn, less what VRML97 lacks, which the message names; its
        // Viewpoints are listed.
        const std::string x3d = work + "/lacking.x3d";
        std::ofstream(x3d) << "<X3D><Scene><Viewpoint description='Near' position='0 0 5'/>"
                              "<Shape><Box/></Shape><Shape><TriangleSet/></Shape></Scene></X3D>\n";
        OpenIn(preview, x3d);
        const QString lacking = QStringLiteral("lacking.x3d: left out what VRML97 has no form for: TriangleSet");
        EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().contains(lacking); }, 20000))
            << message->text().toStdString();
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 2);

        // Within the smallest screen the test runs on (400x300 at 200%): a larger size is not kept.
        preview->resize(380, 290);
        QTest::qWait(0);
        sizeWhenClosed = preview->size();
    });
    ASSERT_FALSE(sizeWhenClosed.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(work + "/ovix/ovix.conf")) << "no settings written";

    // The next start: a new calculator and preview, the same size. No recent scene to reopen:
    // its message line may add a row while the size is checked (the reopening has its own test).
    QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).remove(QStringLiteral("preview/recentScenes"));
    CCalcDlg again;
    again.SetDefaults();
    RunWithPreview(again, [&](QDialog*, QWidget* preview) {
        EXPECT_EQ(preview->size(), sizeWhenClosed);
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
    return ClickAndAnswer(write, button);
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

QLabel* MessageOf(QWidget* preview) { return preview->findChild<QLabel*>(QStringLiteral("message")); }

// Chooses the list's entry as a user does: the list's own signal of a choice.
void Choose(QWidget* preview, int number) {
    auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
    list->setCurrentIndex(number);
    emit list->activated(number);
}

void RunViewpointScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/viewpoints.wrl";
    std::ofstream(scene) << kViewpointScene;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* write = preview->findChild<QPushButton*>(QStringLiteral("writeToScene"));
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_TRUE(write && list);
        EXPECT_FALSE(write->isEnabled()) << "Write to Scene without a scene";
        OpenIn(preview, scene);
        ASSERT_EQ(list->count(), 3);  // the prompt, then the listing
        EXPECT_EQ(list->itemText(1).toStdString(), "1 Front");
        EXPECT_EQ(list->itemText(2).toStdString(), "2 Side \"side\"");
        // Opened, it shows its first Viewpoint, as a browser does: the boxes filled and updated.
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "0 0 10");
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }");
        EXPECT_TRUE(write->isEnabled());

        // Chosen, a Viewpoint is updated at once, with no Enter.
        Choose(preview, 2);
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "15 0 0");
        EXPECT_EQ(BoxText(window, IDC_TARGET).toStdString(), "2.35 0 0");
        EXPECT_EQ(BoxText(window, IDC_UP).toStdString(), "0 1 0");
        // A scene's Viewpoint at Auto reads as a file writes it: no zero is "-0" (the calculator's
        // own line, at Digits 2 or with no scene, keeps the sign bit of its zero).
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 15 0 0 orientation 0 1 0 1.57 }");
        EXPECT_FALSE(MessageOf(preview)->text().contains(QStringLiteral("Update"))) << MessageOf(preview)->text().toStdString();

        // Cancelled, the file is as it was; confirmed, it lists the new position.
        TypeInto(window, IDC_POSITION, "15 2 0");
        const std::string before = ReadAll(scene);
        const QString question = WriteToScene(preview, QMessageBox::Cancel);
        EXPECT_TRUE(question.contains(QString::fromStdString(scene)) &&
                    question.contains(QStringLiteral("Viewpoint 2 DEF Side, line 4: \"side\"")))
            << question.toStdString();
        EXPECT_EQ(ReadAll(scene), before);
        WriteToScene(preview, QMessageBox::Yes);
        CSceneModel model;
        std::string error;
        ASSERT_EQ(LoadScene(scene, model, &error), 0) << error;
        std::vector<CViewpointPick> picks = ViewpointPicks(model);
        ASSERT_EQ(picks.size(), 2u);
        ASSERT_TRUE(picks[1].world);
        EXPECT_NEAR(picks[1].world->position.x, 15, 0.01);
        EXPECT_NEAR(picks[1].world->position.y, 2, 0.01);
        EXPECT_NEAR(picks[1].world->position.z, 0, 0.01);
        EXPECT_EQ(list->currentIndex(), 2) << "the Viewpoint is no longer chosen";

        // Changed under the Preview, a Viewpoint put before Side: Side is aimed where it now is,
        // Front and the new one are left byte for byte.
        std::string edited = ReadAll(scene);
        edited.insert(edited.find('\n') + 1, "DEF Top Viewpoint { position 0 20 0 orientation 1 0 0 -1.5708 }\n");
        std::ofstream(scene) << edited;
        TypeInto(window, IDC_POSITION, "13 0 0");
        WriteToScene(preview, QMessageBox::Yes);
        EXPECT_TRUE(MessageOf(preview)->text().startsWith(QStringLiteral("Viewpoint 3 DEF Side, line 5: \"side\" in viewpoints.wrl now looks from 13 0 0")))
            << MessageOf(preview)->text().toStdString();
        const std::string after = ReadAll(scene);
        EXPECT_NE(after.find("DEF Top Viewpoint { position 0 20 0 orientation 1 0 0 -1.5708 }\nDEF Front Viewpoint { position 0 0 10 }\n"),
                  std::string::npos) << after;
        ASSERT_EQ(LoadScene(scene, model, &error), 0) << error;
        picks = ViewpointPicks(model);
        ASSERT_EQ(picks.size(), 3u);
        EXPECT_NEAR(picks[2].world->position.x, 13, 0.01);

        // The file lost Side: the write fails with one line and leaves the file.
        std::ofstream(scene) << "#VRML V2.0 utf8\nDEF Front Viewpoint { position 0 0 10 }\n";
        const std::string shrunk = ReadAll(scene);
        WriteToScene(preview, QMessageBox::Yes);
        EXPECT_TRUE(MessageOf(preview)->text().contains(QStringLiteral("is no longer in it"))) << MessageOf(preview)->text().toStdString();
        EXPECT_FALSE(MessageOf(preview)->text().contains(QLatin1Char('\n')));
        EXPECT_EQ(ReadAll(scene), shrunk);

        // With no DEF names: found by description and position, and refused when two fit.
        const std::string plain = work + "/plain.wrl";
        const char* const plainScene =
            "#VRML V2.0 utf8\nViewpoint { position 0 0 10 description \"Front\" }\n"
            "Viewpoint { position 10 0 0 orientation 0 1 0 1.5708 description \"Side\" }\n"
            "Shape { geometry Box { } }\n";
        std::ofstream(plain) << plainScene;
        OpenIn(preview, plain);
        Choose(preview, 2);
        std::ofstream(plain) << "#VRML V2.0 utf8\nViewpoint { position 0 20 0 orientation 1 0 0 -1.5708 }\n" << (plainScene + 16);
        TypeInto(window, IDC_POSITION, "13 0 0");
        WriteToScene(preview, QMessageBox::Yes);
        const std::string aimed = ReadAll(plain);
        EXPECT_NE(aimed.find("Viewpoint { position 0 0 10 description \"Front\" }"), std::string::npos) << aimed;
        EXPECT_NE(aimed.find("position 13 0 0 orientation 0 1 0 1.5708 description \"Side\""), std::string::npos) << aimed;
        std::ofstream(plain) << aimed << "Viewpoint { position 13 0 0 description \"Side\" }\n";
        const std::string twins = ReadAll(plain);
        WriteToScene(preview, QMessageBox::Yes);
        EXPECT_TRUE(MessageOf(preview)->text().contains(QStringLiteral("could be Viewpoint 3, line 4: \"Side\" or Viewpoint 4, line 6: \"Side\"")))
            << MessageOf(preview)->text().toStdString();
        EXPECT_EQ(ReadAll(plain), twins);

    });
}

// The rectangle of the picture's pixels near rgb.
QRect Extent(const QImage& image, const unsigned char rgb[3]) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - rgb[0]) < 40 && std::abs(qGreen(p) - rgb[1]) < 40 && std::abs(qBlue(p) - rgb[2]) < 40) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The picture after the camera changed.
QImage NextPicture(QWidget* preview, const std::function<void()>& change) {
    auto* view = preview->findChild<QOpenGLWidget*>();
    int swapped = 0;
    const auto connection = QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { ++swapped; });
    change();
    EXPECT_TRUE(QTest::qWaitFor([&] { return swapped > 0; }, kStepTimeoutMs)) << "no picture drawn";
    QObject::disconnect(connection);
    return view->grabFramebuffer();
}

// A small scene: its numbers need three and four decimals, which the calculator's two would
// lose; a red box for the picture.
const char kGaugeScene[] = R"(#VRML V2.0 utf8
Viewpoint { position 0.0 0.135 0.15 orientation -1 0 0 0.7328 description "Gauge" }
Viewpoint { position 0 0 1.5 fieldOfView 0.4 description "Narrow" }
Viewpoint { position 0 0 1.5 description "Wide" }
Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }
        geometry Box { size 0.2 0.2 0.2 } }
)";

void RunDigitsScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/gauge.wrl";
    std::ofstream(scene) << kGaugeScene;
    const std::string boxOnly = work + "/box only.wrl";
    std::ofstream(boxOnly) << "#VRML V2.0 utf8\nTransform { translation 3 4 0 children Shape { geometry Box { } } }\n";

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* digits = preview->findChild<QComboBox*>(QStringLiteral("digits"));
        ASSERT_NE(digits, nullptr);
        EXPECT_EQ(digits->currentText().toStdString(), "Digits: Auto");

        // At Auto the calculator takes the scene's decimals through the precise solver, and the
        // Viewpoint written back unchanged keeps its numbers.
        OpenIn(preview, scene);
        EXPECT_NE(dlg.m_strResult.find("0.135"), std::string::npos) << dlg.m_strResult;
        // Its numbers as the file writes them, without the zeros the scene's four decimals would add.
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "0 0.135 0.15");
        EXPECT_EQ(dlg.m_strResult.rfind("Viewpoint { position 0 0.135 0.15 orientation -1 0 0 0.7328", 0), 0u)
            << dlg.m_strResult;
        const std::string before = ReadAll(scene);
        WriteToScene(preview, QMessageBox::Yes);
        CSceneModel model;
        std::string error;
        ASSERT_EQ(LoadScene(scene, model, &error), 0) << error;
        EXPECT_EQ(model.nodes[0].position.value, "0 0.135 0.15") << ReadAll(scene);
        double orientation[4];
        ASSERT_TRUE(ReadSceneNumbers(model.nodes[0].orientation.value, orientation, 4));
        const double was[4] = {-1, 0, 0, 0.7328};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(orientation[i], was[i], 1e-4) << model.nodes[0].orientation.value;
        EXPECT_EQ(ReadAll(scene).substr(before.find("Viewpoint { position 0 0 1.5")),
                  before.substr(before.find("Viewpoint { position 0 0 1.5")));

        // At 2, the calculator is its own again: the line it gives without a scene.
        digits->setCurrentIndex(digits->findText(QStringLiteral("Digits: 2")));
        TypeInto(window, IDC_POSITION, "0 0.135 0.15");
        TypeInto(window, IDC_TARGET, "0 0 0");
        TypeInto(window, IDC_UP, "0 1 0");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dlg.m_strResult, "Viewpoint { position 0 0.14 0.15 orientation -1 0 0 0.73 }");
        EXPECT_EQ(QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).value(QStringLiteral("preview/digits")).toInt(), 2);

        // Each Viewpoint's own fieldOfView: the box seen through 0.4 rad is tan(pi/8)/tan(0.2)
        // times as wide as through VRML's pi/4. The first-time size, even where the screen is
        // smaller, so that a pixel is a small part of each box.
        preview->resize(480, 400);
        const QImage narrow = NextPicture(preview, [&] { Choose(preview, 2); });
        const QImage wide = NextPicture(preview, [&] { Choose(preview, 3); });
        const unsigned char red[3] = {255, 0, 0};
        const QRect narrowBox = Extent(narrow, red), wideBox = Extent(wide, red);
        ASSERT_GT(wideBox.width(), 4);
        EXPECT_NEAR(double(narrowBox.width()) / wideBox.width(), std::tan(0.785398 / 2) / std::tan(0.2), 0.06)
            << narrowBox.width() << " / " << wideBox.width();

        // No Viewpoint: the whole scene from the front, along -z with +y up, framed.
        OpenIn(preview, boxOnly);
        EXPECT_EQ(BoxText(window, IDC_TARGET).toStdString(), "3 4 0");
        EXPECT_EQ(BoxText(window, IDC_UP).toStdString(), "0 1 0");
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "3 4 3.41");  // 1 + 1 / tan(pi/8)

        // A message longer than the screen is wide stays one line, cut at the window's edge.
        const int width = preview->width();
        OpenIn(preview, work + "/" + std::string(400, 'n') + ".wrl");
        EXPECT_TRUE(MessageOf(preview)->text().contains(QString(400, QLatin1Char('n'))));
        QTest::qWait(0);
        EXPECT_EQ(preview->width(), width);
        EXPECT_LT(preview->minimumSizeHint().width(), 400);

    });
}

// The scenes shown last come back: the last one when the Preview first opens, up to 8 in the
// Recent menu, most recent first; and ovix FILE opens with FILE in the Preview.
void RunRecentScript(const std::string& work) {
    const ScriptApplication application(work);
    std::vector<std::string> scenes;
    for (int i = 1; i <= 9; ++i) {
        scenes.push_back(work + "/scene" + std::to_string(i) + ".wrl");
        std::ofstream(scenes.back()) << "#VRML V2.0 utf8\nViewpoint { position 0 0 " << i << " }\nShape { geometry Box { } }\n";
    }
    {
        CCalcDlg dlg;
        dlg.SetDefaults();
        RunWithPreview(dlg, [&](QDialog*, QWidget* preview) {
            for (const std::string& scene : scenes) OpenIn(preview, scene);
            auto* recent = preview->findChild<QToolButton*>(QStringLiteral("recentScenes"));
            ASSERT_NE(recent, nullptr);
            QStringList offered;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : menu->actions()) offered << action->text();
                    menu->close();
                }
            });
            poll.start(50);
            QTest::mouseClick(recent, Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return !offered.isEmpty(); }, kStepTimeoutMs);
            ASSERT_EQ(offered.size(), 8) << offered.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(offered.front().startsWith(QStringLiteral("&1 scene9.wrl"))) << offered.front().toStdString();
            EXPECT_TRUE(offered.back().startsWith(QStringLiteral("&8 scene2.wrl"))) << offered.back().toStdString();
        });
    }
    // The next start: F3 shows scene9 again, from its Viewpoint.
    {
        CCalcDlg dlg;
        dlg.SetDefaults();
        RunWithPreview(dlg, [&](QDialog* window, QWidget*) {
            EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "0 0 9");
        });
    }
    // ovix FILE: the calculator opens with FILE in its Preview, no F3 pressed.
    char program[] = "ovix";
    std::string file = scenes[2];
    char* command[] = {program, file.data(), nullptr};
    ASSERT_EQ(AnswerCommandLine(2, command), -1);
    CCalcDlg dlg;
    dlg.SetDefaults();
    RunModal(dlg, [&](QDialog* window) {
        QWidget* preview = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = FindPreview()) != nullptr; }, kStepTimeoutMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return BoxText(window, IDC_POSITION) == QStringLiteral("0 0 3"); }, kStepTimeoutMs))
            << BoxText(window, IDC_POSITION).toStdString();
        preview->close();
        QTest::keyClick(window, Qt::Key_Escape);
    });
}

// A Viewpoint and a flat n × n ElevationGrid: slow to read for the little it draws.
void WriteFlatGrid(const std::string& path, int n) {
    std::ofstream out(path);
    out << "#VRML V2.0 utf8\nViewpoint { position 0 0 3 }\nShape { geometry ElevationGrid { xDimension " << n
        << " zDimension " << n << " height [\n";
    std::string zeros(2 * static_cast<std::size_t>(n), ' ');
    for (std::size_t i = 0; i < zeros.size(); i += 2) zeros[i] = '0';
    for (int z = 0; z < n; ++z) out << zeros << '\n';
    out << "] } }\n";
}

// Types the camera 0 5 0 / 0 0 0 / 0 0 -1 into the calculator and presses Enter; its Result.
std::string TypeACameraAndAnswer(QWidget* window, const CCalcDlg& dlg) {
    TypeInto(window, IDC_POSITION, "0 5 0");
    TypeInto(window, IDC_TARGET, "0 0 0");
    TypeInto(window, IDC_UP, "0 0 -1");
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    return dlg.m_strResult;
}

// The trial's deadline, lowered by its setting: a scene that takes the helper long (16 million
// heights to read, some seconds) is refused in one line when the deadline passes and is not
// loaded; meanwhile the calculator goes on: a camera typed from a timer, which fires only while
// the event loop runs, is answered before the trial ends.
void RunTrialDeadlineScript(const std::string& work) {
    const ScriptApplication application(work);
    QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).setValue(QStringLiteral("preview/trialSeconds"), 0.5);
    const std::string scene = work + "/heights.wrl";
    WriteFlatGrid(scene, 4000);

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(message, nullptr);
        ASSERT_NE(list, nullptr);
        const int listed = list->count();
        bool opening = false, typedWhileOpening = false;
        std::string answer;
        QString saidWhileOpening;
        QTimer::singleShot(50, [&] {
            typedWhileOpening = opening;
            saidWhileOpening = message->text();
            answer = TypeACameraAndAnswer(window, dlg);
        });
        opening = true;
        OpenIn(preview, scene);
        opening = false;
        EXPECT_TRUE(typedWhileOpening) << "the typed camera waited for the trial";
        EXPECT_EQ(saidWhileOpening.toStdString(), "Opening heights.wrl…");
        EXPECT_EQ(answer, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");
        EXPECT_EQ(message->text().toStdString(), "heights.wrl: not read: the renderer did not finish it within 0.5 s");
        EXPECT_EQ(list->count(), listed) << "the scene's Viewpoint was listed";
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "0 5 0") << "the scene was shown";
    });
}

TEST(PreviewWindow, OnX11TheTrialsDeadlineRefusesASlowSceneAndTheCalculatorAnswers) { RunOnX11(RunTrialDeadlineScript); }

// After the trial the Preview reads the scene itself: 2.25 million heights, some tenths of a
// second. The calculator answers meanwhile: a camera typed as soon as the Preview says it is
// reading is answered while it still is, and the scene is shown after all.
void RunReadingScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/grid.wrl";
    WriteFlatGrid(scene, 1500);

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(message, nullptr);
        ASSERT_NE(list, nullptr);
        bool typed = false, stillReading = false;
        std::string answer;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (typed || message->text() != QStringLiteral("Reading grid.wrl…")) return;
            typed = true;
            answer = TypeACameraAndAnswer(window, dlg);
            stillReading = message->text() == QStringLiteral("Reading grid.wrl…");
        });
        poll.start(5);
        OpenIn(preview, scene);
        poll.stop();
        EXPECT_TRUE(typed) << "nothing answered while the scene was read";
        EXPECT_TRUE(stillReading) << "the typed camera waited for the read";
        EXPECT_EQ(answer, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");
        EXPECT_EQ(list->count(), 2) << "the scene's Viewpoint is not listed";
        EXPECT_EQ(BoxText(window, IDC_POSITION).toStdString(), "0 0 3") << "the scene's Viewpoint was not chosen";
        EXPECT_NE(message->text(), QStringLiteral("Reading grid.wrl…"));
    });
}

TEST(PreviewWindow, OnX11TheCalculatorAnswersWhileThePreviewReadsAScene) { RunOnX11(RunReadingScript); }

// The world frame ovix-cli lists for the entry numbered index: position, direction and up.
bool ListedWorld(const std::string& scene, const std::string& index, CVector3 world[3]) {
    const RunResult listing = RunToEnd({OVIX_CLI, "--scene", scene, "--digits", "6"}, {}, kStepTimeoutMs);
    const std::size_t entry = listing.out.find("\n" + index + " Viewpoint");
    const std::size_t line = entry == std::string::npos ? entry : listing.out.find("  in the world: position ", entry);
    if (line == std::string::npos) return false;
    double v[9];
    return std::sscanf(listing.out.c_str() + line, "  in the world: position %lf %lf %lf, direction %lf %lf %lf, up %lf %lf %lf",
                       &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) == 9 &&
           ((world[0] = CVector3(v[0], v[1], v[2])), (world[1] = CVector3(v[3], v[4], v[5])),
            (world[2] = CVector3(v[6], v[7], v[8])), true);
}

CVector3 BoxVector(QWidget* window, int id) {
    CVector3 v;
    EXPECT_TRUE(v.Parse(BoxText(window, id).toStdString())) << BoxText(window, id).toStdString();
    return v;
}

// A hall that inlines a house, turned and scaled, which inlines a room: the Preview lists their
// Viewpoints as ovix-cli does, chosen they give its world camera, and written one changes the
// file it is in; a file inlined twice is refused. An OrthoViewpoint is drawn in parallel.
void RunInlineScript(const std::string& work) {
    const ScriptApplication application(work);
    for (const char* name : {"inline_hall.wrl", "inline_twice.wrl", "inline/house.wrl", "inline/room.wrl"}) {
        std::filesystem::create_directories(std::filesystem::path(work + "/" + name).parent_path());
        std::filesystem::copy_file(std::string(OVIX_SCENE_DATA) + "/" + name, work + "/" + name);
    }
    const std::string hall = work + "/inline_hall.wrl", house = work + "/inline/house.wrl";
    // Two boxes 2 wide, one 40 farther than the other, seen from an OrthoViewpoint 6 high.
    const std::string ortho = work + "/ortho.x3dv";
    std::ofstream(ortho) << "#X3D V3.3 utf8\nPROFILE Interchange\nNavigationInfo { headlight FALSE }\n"
                            "OrthoViewpoint { position -2 0 10 fieldOfView [ -4 -3 4 3 ] }\n"
                            "Transform { translation -4 0 0 children Shape { appearance Appearance { material Material {"
                            " diffuseColor 0 0 0 emissiveColor 1 1 1 } } geometry Box { size 2 2 2 } } }\n"
                            "Transform { translation 0 0 -40 children Shape { appearance Appearance { material Material {"
                            " diffuseColor 0 0 0 emissiveColor 1 1 0 } } geometry Box { size 2 2 2 } } }\n";

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(list, nullptr);
        auto* thumbnails = preview->findChild<QObject*>(QStringLiteral("viewpointThumbnails"));
        ASSERT_NE(thumbnails, nullptr);
        QSignalSpy pictures(thumbnails, SIGNAL(Done(int)));
        OpenIn(preview, hall);
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->itemText(1).toStdString(), "1 Hall \"Hall\"");
        EXPECT_EQ(list->itemText(2).toStdString(), "1.1 House/Door \"Door\"");
        EXPECT_EQ(list->itemText(3).toStdString(), "1.1.1 House/Room/Desk");
        // The inlined ones get their pictures too.
        ASSERT_TRUE(pictures.count() > 0 || pictures.wait(60000)) << "the Viewpoints' pictures never came";
        EXPECT_EQ(pictures.takeFirst().at(0).toInt(), 3);
        for (int item = 1; item <= 3; ++item) EXPECT_FALSE(list->itemIcon(item).isNull()) << "item " << item;
        // Open, the list shows its longest entry whole beside its picture.
        list->showPopup();
        QAbstractItemView* open = list->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(open->window(), kStepTimeoutMs));
        const int needed = open->fontMetrics().horizontalAdvance(list->itemText(3)) + open->iconSize().width();
        EXPECT_GE(open->viewport()->width(), needed) << "the entries are cut in the open list";
        list->hidePopup();
        for (const auto& [number, index] : {std::pair{2, "1.1"}, std::pair{3, "1.1.1"}}) {
            Choose(preview, number);
            CVector3 world[3];
            ASSERT_TRUE(ListedWorld(hall, index, world)) << index;
            const CVector3 position = BoxVector(window, IDC_POSITION), target = BoxVector(window, IDC_TARGET);
            const CVector3 up = BoxVector(window, IDC_UP), ahead = target.Subtract(position);
            // The boxes have the calculator's two decimals.
            EXPECT_LT(position.Subtract(world[0]).Length(), 0.01) << index << ": " << BoxText(window, IDC_POSITION).toStdString();
            EXPECT_LT(ahead.Scale(1 / ahead.Length()).Subtract(world[1]).Length(), 0.01) << index;
            // Up is the world's where the Viewpoint has no roll: the picture's up, Up made square
            // to the view, is the Viewpoint's own.
            const CVector3 view = ahead.Scale(1 / ahead.Length());
            const CVector3 square = up.Subtract(view.Scale(up.Dot(view)));
            EXPECT_LT(square.Scale(1 / square.Length()).Subtract(world[2]).Length(), 0.01)
                << index << ": " << BoxText(window, IDC_UP).toStdString();
        }

        // Written, the Door moves in house.wrl, where the listing finds it at Position.
        Choose(preview, 2);
        TypeInto(window, IDC_POSITION, "12 4 6");
        const std::string hallBefore = ReadAll(hall), houseBefore = ReadAll(house);
        const QString question = WriteToScene(preview, QMessageBox::Yes);
        EXPECT_TRUE(question.contains(QString::fromStdString(house))) << question.toStdString();
        EXPECT_TRUE(MessageOf(preview)->text().contains(QString::fromStdString(house))) << MessageOf(preview)->text().toStdString();
        EXPECT_EQ(ReadAll(hall), hallBefore);
        EXPECT_NE(ReadAll(house), houseBefore);
        CVector3 world[3];
        ASSERT_TRUE(ListedWorld(hall, "1.1", world));
        EXPECT_LT(world[0].Subtract(CVector3(12, 4, 6)).Length(), 1e-3) << world[0].Format(6);
        EXPECT_EQ(list->currentIndex(), 2);

        // room.wrl is inlined twice there: refused, saying so, the file left.
        OpenIn(preview, work + "/inline_twice.wrl");
        ASSERT_GE(list->count(), 2);
        const std::string room = ReadAll(work + "/inline/room.wrl");
        Choose(preview, 1);
        TypeInto(window, IDC_POSITION, "1 2 3");
        WriteToScene(preview, QMessageBox::Yes);
        EXPECT_TRUE(MessageOf(preview)->text().contains(QStringLiteral("is inlined in 2 places"))) << MessageOf(preview)->text().toStdString();
        EXPECT_EQ(ReadAll(work + "/inline/room.wrl"), room);

        // The OrthoViewpoint shows 6 high whatever the depth: both boxes a third of the height.
        preview->resize(640, 560);
        const QImage picture = NextPicture(preview, [&] { OpenIn(preview, ortho); });
        ASSERT_GE(picture.width(), picture.height());
        const unsigned char white[3] = {255, 255, 255}, yellow[3] = {255, 255, 0};
        const QRect near = Extent(picture, white), far = Extent(picture, yellow);
        const double unit = picture.height() / 6.0;
        // The camera at x -2: the near box from -5 to -3 is 1 to 3 units left of the centre.
        EXPECT_NEAR(near.left(), picture.width() / 2.0 - 3 * unit, 2) << near.left() << " in " << picture.width();
        EXPECT_NEAR(near.right() + 1, picture.width() / 2.0 - unit, 2) << near.right();
        EXPECT_NEAR(far.width(), 2 * unit, 2) << far.width();
        EXPECT_NEAR(far.left(), picture.width() / 2.0 + unit, 2) << far.left();

    });
}

// Three Viewpoints, each close in front of a box of its own colour, lit by nothing but itself;
// the green one's DEF is longer than a file name may be (X3D allows it).
const char kThreeBoxes[] = R"(#VRML V2.0 utf8
DEF Red Viewpoint { position -20 0 3 }
DEF GreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreenGreen Viewpoint { position 0 0 3 }
DEF Blue Viewpoint { position 20 0 3 }
Transform { translation -20 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box { } } }
Transform { children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { } } }
Transform { translation 20 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 0 1 } } geometry Box { } } }
)";

void RunThumbnailScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/three boxes.wrl";
    std::ofstream(scene) << kThreeBoxes;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        auto* thumbnails = preview->findChild<QObject*>(QStringLiteral("viewpointThumbnails"));
        ASSERT_TRUE(list && thumbnails);
        QSignalSpy done(thumbnails, SIGNAL(Done(int)));
        OpenIn(preview, scene);
        ASSERT_EQ(list->count(), 4);
        // Drawn in another process while the window goes on: none is there yet.
        EXPECT_EQ(done.count(), 0);
        EXPECT_TRUE(list->itemIcon(1).isNull());
        ASSERT_TRUE(done.wait(60000)) << "the Viewpoints' pictures never came";
        EXPECT_EQ(done.takeFirst().at(0).toInt(), 3);
        EXPECT_GE(list->view()->iconSize().height(), 24) << "too small to see in the open list";
        EXPECT_EQ(list->iconSize(), QSize(0, 0)) << "the closed box would show a second picture of the scene";
        const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int item = 1; item <= 3; ++item) {
            const QIcon icon = list->itemIcon(item);
            ASSERT_FALSE(icon.isNull()) << "item " << item;
            ASSERT_FALSE(icon.availableSizes().isEmpty());
            const QImage picture = icon.pixmap(icon.availableSizes().front()).toImage();
            ASSERT_FALSE(picture.isNull());
            const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
            const QRgb want = expected[item - 1];
            EXPECT_LT(std::abs(qRed(centre) - qRed(want)) + std::abs(qGreen(centre) - qGreen(want)) +
                          std::abs(qBlue(centre) - qBlue(want)), 60)
                << "item " << item << ": centre " << qRed(centre) << "," << qGreen(centre) << "," << qBlue(centre);
        }
        // A scene that is not there lists nothing and gets no pictures, and no dialog either.
        OpenIn(preview, work + "/gone.wrl");
        EXPECT_EQ(list->count(), 1);
        EXPECT_FALSE(done.wait(2000));
        EXPECT_EQ(QApplication::activeModalWidget(), window);
    });
}

TEST(PreviewWindow, OnX11ListsAndWritesTheScenesViewpoints) { RunOnX11(RunViewpointScript); }

TEST(PreviewWindow, OnX11ListsAimsAndWritesInlinedViewpointsAndDrawsAnOrthoOneInParallel) { RunOnX11(RunInlineScript); }

TEST(PreviewWindow, OnX11ShowsAPictureOfEachViewpointInTheList) { RunOnX11(RunThumbnailScript); }

TEST(PreviewWindow, OnX11KeepsTheScenesDigitsAndEachViewpointsFieldOfView) { RunOnX11(RunDigitsScript); }

TEST(PreviewWindow, OnX11OffersTheRecentScenesAndOpensTheCommandLinesFile) { RunOnX11(RunRecentScript); }

TEST(PreviewWindow, OnX11ShowsTheTypedCameraAndSurvivesABrokenScene) { RunOnX11(RunPreviewScript); }

TEST(PreviewWindow, OnWaylandShowsTheTypedCameraAndSurvivesABrokenScene) { RunOnWeston(RunPreviewScript, 800, 600); }

}  // namespace
