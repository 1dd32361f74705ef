// The Preview's camera tour on the test's own Xvfb: Add Key takes the boxes' camera, the keys are
// listed, moved and removed; Play moves the boxes along the tour at its speed and ends on the last
// key; Stop stops it; Write Tour to Scene writes the bytes ovix-cli --scene F --add-tour KEYS
// --in-place writes for the same keys, and refuses, leaving the file, a scene changed meanwhile.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QOpenGLWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

#include "geometry/vector3.h"
#include "res/resource.h"
#include "tests/ui/child_process.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/preview_script.h"
#include "ui/calc_dlg.h"

namespace {

const char kScene[] = "#VRML V2.0 utf8\n"
                      "DEF Start Viewpoint { position 0 2 10 }\n"
                      "Shape { appearance Appearance { material Material { diffuseColor 0.8 0.2 0.2 } }\n"
                      "        geometry Box { size 2 2 2 } }\n";

// The application of one script, with its settings in the test's own folder.
struct ScriptApplication {
    explicit ScriptApplication(const std::string& work) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    }
    int argc = 1;
    char name[15] = "ui_tour_tests";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string BoxText(QWidget* window, int id) {
    auto* box = qobject_cast<QLineEdit*>(GetDlgItem(window, id));
    return box ? box->text().toStdString() : "(no box)";
}

struct Camera {
    std::string position, target, up;
    bool operator==(const Camera&) const = default;
};

Camera Boxes(QWidget* window) { return {BoxText(window, IDC_POSITION), BoxText(window, IDC_TARGET), BoxText(window, IDC_UP)}; }

// Typed and Enter, as a user does: the boxes then hold the calculator's rewritten texts.
Camera Type(QWidget* window, const Camera& camera) {
    const std::pair<int, const std::string*> texts[] = {
        {IDC_POSITION, &camera.position}, {IDC_TARGET, &camera.target}, {IDC_UP, &camera.up}};
    for (const auto& [id, text] : texts) {
        QWidget* box = GetDlgItem(window, id);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromStdString(*text));
    }
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    return Boxes(window);
}

std::string KeyLine(const Camera& c) { return c.position + "  " + c.target + "  " + c.up + "\n"; }

std::string ItemText(QListWidget* list, int row) {
    return row < list->count() ? list->item(row)->text().toStdString() : "(no item)";
}

// Clicks Write Tour to Scene and answers its question with button; the question's text.
QString Confirm(QPushButton* write, QMessageBox::StandardButton button) {
    if (!write->isEnabled()) return QStringLiteral("(Write Tour to Scene is not enabled)");
    return ClickAndAnswer(write, button);
}

void RunTourScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/tour.wrl";
    std::ofstream(scene) << kScene;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        OpenIn(preview, scene);
        auto* panel = preview->findChild<QWidget*>(QStringLiteral("tourPanel"));
        auto* show = preview->findChild<QAbstractButton*>(QStringLiteral("tourShow"));
        auto* keys = preview->findChild<QListWidget*>(QStringLiteral("tourKeys"));
        auto* add = preview->findChild<QPushButton*>(QStringLiteral("tourAddKey"));
        auto* remove = preview->findChild<QPushButton*>(QStringLiteral("tourRemove"));
        auto* up = preview->findChild<QPushButton*>(QStringLiteral("tourUp"));
        auto* down = preview->findChild<QPushButton*>(QStringLiteral("tourDown"));
        auto* duration = preview->findChild<QDoubleSpinBox*>(QStringLiteral("tourDuration"));
        auto* loop = preview->findChild<QCheckBox*>(QStringLiteral("tourLoop"));
        auto* play = preview->findChild<QPushButton*>(QStringLiteral("tourPlay"));
        auto* write = preview->findChild<QPushButton*>(QStringLiteral("tourWrite"));
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_TRUE(panel && show && keys && add && remove && up && down && duration && loop && play && write && message);
        EXPECT_FALSE(panel->isVisible());
        show->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, kStepTimeoutMs));
        EXPECT_FALSE(play->isEnabled()) << "Play with no keys";
        EXPECT_FALSE(write->isEnabled()) << "Write Tour to Scene with no keys";

        // Three keys, each the camera in the boxes when Add Key is pressed.
        const Camera typed[] = {{"0 2 10", "0 0 0", "0 1 0"}, {"8 3 -4", "0 0 0", "0 1 0"},
                                {"-6 2 -6", "0 1 0", "0 1 0"}, {"5 5 5", "0 0 0", "0 1 0"}};
        std::vector<Camera> added;
        for (int i = 0; i < 3; ++i) {
            added.push_back(Type(window, typed[i]));
            add->click();
        }
        ASSERT_EQ(keys->count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ItemText(keys, i), std::to_string(i + 1) + ": from " + added[i].position + " at " + added[i].target +
                                             ", up " + added[i].up);
        }
        EXPECT_TRUE(play->isEnabled());
        EXPECT_TRUE(write->isEnabled());
        // A camera with nowhere to look is no key.
        Type(window, {"1 1 1", "1 1 1", "0 1 0"});
        add->click();
        EXPECT_EQ(keys->count(), 3);
        EXPECT_TRUE(message->text().contains(QStringLiteral("nowhere to look"))) << message->text().toStdString();

        // A fourth, moved up past the third and back, then removed: the three as they were.
        const Camera fourth = Type(window, typed[3]);
        add->click();
        ASSERT_EQ(keys->count(), 4);
        EXPECT_EQ(keys->currentRow(), 3);
        EXPECT_FALSE(down->isEnabled()) << "Down on the last key";
        up->click();
        EXPECT_EQ(keys->currentRow(), 2);
        EXPECT_EQ(ItemText(keys, 2), "3: from " + fourth.position + " at " + fourth.target + ", up " + fourth.up);
        EXPECT_EQ(ItemText(keys, 3), "4: from " + added[2].position + " at " + added[2].target + ", up " + added[2].up);
        keys->setCurrentRow(0);
        EXPECT_FALSE(up->isEnabled()) << "Up on the first key";
        keys->setCurrentRow(2);
        down->click();
        EXPECT_EQ(keys->currentRow(), 3);
        EXPECT_EQ(ItemText(keys, 2), "3: from " + added[2].position + " at " + added[2].target + ", up " + added[2].up);
        remove->click();
        ASSERT_EQ(keys->count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ItemText(keys, i).substr(0, 8 + added[i].position.size()),
                                              std::to_string(i + 1) + ": from " + added[i].position);

        // Play: the boxes move along the tour and stop on the last key, no sooner than its duration.
        Type(window, typed[3]);
        const Camera beforePlay = Boxes(window);
        duration->setValue(1.5);
        std::set<std::string> positions;
        auto* positionBox = qobject_cast<QLineEdit*>(GetDlgItem(window, IDC_POSITION));
        const auto seen = QObject::connect(positionBox, &QLineEdit::textChanged,
                                           [&](const QString& text) { positions.insert(text.toStdString()); });
        QSignalSpy finished(panel, SIGNAL(Finished()));
        QElapsedTimer clock;
        clock.start();
        play->click();
        EXPECT_EQ(play->text().toStdString(), "&Stop");
        EXPECT_FALSE(add->isEnabled()) << "keys can be added while playing";
        ASSERT_TRUE(finished.wait(kDeadlineMs)) << "Play did not finish";
        EXPECT_GE(clock.elapsed(), 1500);
        QObject::disconnect(seen);
        EXPECT_EQ(Boxes(window), added[2]) << "Play did not end on the last key";
        // The first key, the last and instants between them.
        EXPECT_TRUE(positions.count(added[0].position) == 1);
        EXPECT_GE(positions.size(), 4u);
        EXPECT_EQ(play->text().toStdString(), "&Play");
        EXPECT_TRUE(add->isEnabled());
        // The whole play is one step for Ctrl+Z: back to the camera before it, and forward again.
        auto* view = preview->findChild<QOpenGLWidget*>();
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Boxes(window) == beforePlay; }, kStepTimeoutMs)) << Boxes(window).position;
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Boxes(window) == added[2]; }, kStepTimeoutMs)) << Boxes(window).position;

        // Looping, it goes on until Stop; then the boxes stay where it stopped.
        loop->setChecked(true);
        duration->setValue(0.5);
        const Camera before = Boxes(window);
        // Past the end of one round: the boxes near the last key (z about -6), then back near the
        // first (z 10) as the next round starts.
        bool nearEnd = false, nextRound = false;
        const auto rounds = QObject::connect(positionBox, &QLineEdit::textChanged, [&](const QString& text) {
            CVector3 at;
            if (!at.Parse(text.toStdString())) return;
            if (at.z < -4.5) nearEnd = true;
            if (nearEnd && at.z > 0) nextRound = true;
        });
        play->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes(window) != before; }, kStepTimeoutMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return nextRound; }, kStepTimeoutMs)) << "no second round";
        QObject::disconnect(rounds);
        // Still playing.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(play->text().toStdString(), "&Stop");
        play->click();
        EXPECT_EQ(play->text().toStdString(), "&Play");
        const Camera stopped = Boxes(window);
        // A negative check: a few ticks' time, and nothing moved.
        QTest::qWait(100);
        EXPECT_EQ(Boxes(window), stopped);
        loop->setChecked(false);

        // Write Tour to Scene: what ovix-cli --add-tour --in-place writes for the same keys.
        const std::string expected = work + "/by-cli.wrl";
        std::filesystem::copy_file(scene, expected);
        std::ofstream(work + "/keys.txt") << KeyLine(added[0]) << KeyLine(added[1]) << KeyLine(added[2]);
        const RunResult cli = RunToEnd({OVIX_CLI, "--scene", expected, "--add-tour", work + "/keys.txt", "--duration",
                                        "1.5", "--in-place"},
                                       {}, kStepTimeoutMs);
        ASSERT_EQ(cli.status, 0) << cli.err;
        duration->setValue(1.5);
        const std::string original = ReadAll(scene);
        const QString question = Confirm(write, QMessageBox::Cancel);
        EXPECT_TRUE(question.contains(QString::fromStdString(scene)) && question.contains(QStringLiteral("3 keys")))
            << question.toStdString();
        EXPECT_EQ(ReadAll(scene), original) << "written though cancelled";
        Confirm(write, QMessageBox::Yes);
        EXPECT_EQ(ReadAll(scene), ReadAll(expected));
        EXPECT_NE(ReadAll(scene), original);
        EXPECT_TRUE(message->text().startsWith(QStringLiteral("Tour through 3 keys added to tour.wrl")))
            << message->text().toStdString();
        // Read again: the list has the tour's Viewpoint.
        auto* list = preview->findChild<QComboBox*>(QStringLiteral("viewpoints"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 3);

        if (const char* shot = std::getenv("OVIX_TOUR_SCREENSHOT")) {
            // The README's picture: the Preview at its first-time size, whatever this screen's.
            preview->resize(480, 430);
            QApplication::processEvents();
            preview->grab().save(QString::fromLocal8Bit(shot));
        }

        // Changed on disk after it was read: refused, the file left as the other program made it.
        const std::string other = work + "/other.wrl";
        std::ofstream(other) << kScene;
        OpenIn(preview, other);
        std::string changed = ReadAll(other) + "Shape { geometry Sphere { } }\n";
        std::ofstream(other) << changed;
        Confirm(write, QMessageBox::Yes);
        EXPECT_EQ(ReadAll(other), changed);
        EXPECT_TRUE(message->text().contains(QStringLiteral("other.wrl: it changed after it was opened"))) << message->text().toStdString();
        // Opened again, the tour goes in; a second time its names are taken, and the file stays.
        OpenIn(preview, other);
        Confirm(write, QMessageBox::Yes);
        EXPECT_NE(ReadAll(other), changed);
        changed = ReadAll(other);
        Confirm(write, QMessageBox::Yes);
        EXPECT_EQ(ReadAll(other), changed);
        EXPECT_TRUE(message->text().contains(QStringLiteral("already has a node named Tour"))) << message->text().toStdString();
        // Named anew it goes in beside the first; a name no scene can hold is refused before asking.
        auto* name = preview->findChild<QLineEdit*>(QStringLiteral("tourName"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("2 Tour"));
        write->click();
        EXPECT_EQ(ReadAll(other), changed);
        EXPECT_TRUE(message->text().startsWith(QStringLiteral("The tour's name: "))) << message->text().toStdString();
        name->setText(QStringLiteral("Second"));
        Confirm(write, QMessageBox::Yes);
        const std::string both = ReadAll(other);
        EXPECT_NE(both.find("DEF Second Viewpoint"), std::string::npos) << both;
        EXPECT_NE(both.find("DEF SecondClock TimeSensor"), std::string::npos) << both;
        EXPECT_NE(both.find("DEF Tour Viewpoint"), std::string::npos) << both;

    });
}

}  // namespace

// A scene of a dozen textures that are not there: a dozen messages, as real scenes give.
std::string MissingTexturesScene() {
    std::string scene = "#VRML V2.0 utf8\nDEF Front Viewpoint { position 0 2 10 }\n";
    for (int i = 0; i < 12; ++i) {
        scene += "Transform { translation " + std::to_string(i - 6) + " 0 0 children Shape { appearance Appearance { "
                 "texture ImageTexture { url \"missing" + std::to_string(i) + ".png\" } } geometry Box { } } }\n";
    }
    return scene;
}

// The picture keeps its room: a dozen messages take one line with every line in its tooltip,
// the picture keeps at least half the window, opening the Tour panel grows the window, the
// panel's buttons stay where they are when the message changes, and Write to Scene cancelled
// says that nothing was written.
void RunRoomScript(const std::string& work) {
    const ScriptApplication application(work);
    const std::string scene = work + "/textures.wrl";
    std::ofstream(scene) << MissingTexturesScene();

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        preview->resize(480, 400);
        auto* message = preview->findChild<QLabel*>(QStringLiteral("message"));
        auto* view = preview->findChild<QOpenGLWidget*>();
        auto* show = preview->findChild<QAbstractButton*>(QStringLiteral("tourShow"));
        auto* panel = preview->findChild<QWidget*>(QStringLiteral("tourPanel"));
        auto* add = preview->findChild<QPushButton*>(QStringLiteral("tourAddKey"));
        auto* write = preview->findChild<QPushButton*>(QStringLiteral("writeToScene"));
        ASSERT_TRUE(message && view && show && panel && add && write);
        const int oneLine = message->height();
        OpenIn(preview, scene);
        ASSERT_TRUE(QTest::qWaitFor([&] { return message->toolTip().count(QStringLiteral("missing")) >= 12; }, kStepTimeoutMs))
            << message->toolTip().toStdString();
        EXPECT_FALSE(message->text().contains(QLatin1Char('\n'))) << message->text().toStdString();
        EXPECT_TRUE(message->text().contains(QStringLiteral("more"))) << message->text().toStdString();
        EXPECT_EQ(message->height(), oneLine);
        const auto pictureHasHalf = [&] { return view->height() * 2 >= preview->height(); };
        EXPECT_TRUE(QTest::qWaitFor(pictureHasHalf, kStepTimeoutMs)) << view->height() << " of " << preview->height();

        // The Tour panel: the window grows (the test's screen has room), the picture keeps half.
        const int before = preview->height();
        show->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, kStepTimeoutMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->height() > before; }, kStepTimeoutMs))
            << preview->height() << " after " << before;
        EXPECT_TRUE(QTest::qWaitFor(pictureHasHalf, kStepTimeoutMs)) << view->height() << " of " << preview->height();
        // Made small, the panel gives way, not the picture: the window goes no smaller than the
        // picture's half needs.
        preview->resize(480, 300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->height() < 420 && preview->height() >= 300; }, kStepTimeoutMs))
            << preview->height();
        EXPECT_TRUE(QTest::qWaitFor(pictureHasHalf, kStepTimeoutMs)) << view->height() << " of " << preview->height();
        preview->resize(480, 600);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->height() == 600 && pictureHasHalf(); }, kStepTimeoutMs))
            << view->height() << " of " << preview->height();

        // The messages' line becomes Add Key's: nothing below it moves.
        QTest::qWait(0);
        const QPoint where = add->mapTo(preview, QPoint(0, 0));
        const QString said = message->text();
        const Camera first = Boxes(window);
        add->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return message->text() != said; }, kStepTimeoutMs));
        QTest::qWait(0);
        EXPECT_EQ(add->mapTo(preview, QPoint(0, 0)), where);
        EXPECT_EQ(message->height(), oneLine);

        // Write to Scene, cancelled: the question names the file and the Viewpoint, and the line
        // says nothing was written.
        ASSERT_TRUE(write->isEnabled());
        const QString question = ClickAndAnswer(write, QMessageBox::Cancel);
        EXPECT_TRUE(question.contains(QString::fromStdString(scene))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Viewpoint 1 DEF Front"))) << question.toStdString();
        EXPECT_TRUE(message->text().startsWith(QStringLiteral("Not written."))) << message->text().toStdString();
        EXPECT_TRUE(message->text().contains(QStringLiteral("textures.wrl"))) << message->text().toStdString();
        EXPECT_EQ(ReadAll(scene), MissingTexturesScene());

        // Bound: the tour goes first in the scene and starts when it loads, byte for byte as
        // ovix-cli --add-tour --bind writes it.
        const Camera second = Type(window, {"6 2 6", "0 0 0", "0 1 0"});
        add->click();
        const std::string expected = work + "/bound-by-cli.wrl";
        std::filesystem::copy_file(scene, expected);
        std::ofstream(work + "/bound-keys.txt") << KeyLine(first) << KeyLine(second);
        const RunResult cli =
            RunToEnd({OVIX_CLI, "--scene", expected, "--add-tour", work + "/bound-keys.txt", "--bind", "--in-place"}, {},
                     kStepTimeoutMs);
        ASSERT_EQ(cli.status, 0) << cli.err;
        auto* bind = preview->findChild<QCheckBox*>(QStringLiteral("tourBind"));
        auto* writeTour = preview->findChild<QPushButton*>(QStringLiteral("tourWrite"));
        ASSERT_TRUE(bind && writeTour);
        bind->setChecked(true);
        const QString asked = Confirm(writeTour, QMessageBox::Yes);
        EXPECT_TRUE(asked.contains(QStringLiteral("first in the scene and started when it loads"))) << asked.toStdString();
        EXPECT_EQ(ReadAll(scene), ReadAll(expected));
        EXPECT_NE(ReadAll(scene).find("DEF Tour Viewpoint"), std::string::npos);
        EXPECT_LT(ReadAll(scene).find("DEF Tour Viewpoint"), ReadAll(scene).find("DEF Front Viewpoint"));
    });
}

TEST(PreviewTour, OnX11AddsPlaysAndWritesATour) { RunOnX11(RunTourScript); }

TEST(PreviewTour, OnX11MessagesAndTheTourPanelLeaveThePictureItsRoom) { RunOnX11(RunRoomScript); }
