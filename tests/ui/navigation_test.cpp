// Steering the Preview by looking, under the test's own Xvfb and under a weston nested in one,
// with real pointer events (XTest, by xdotool): a left drag orbits, a drag there and back leaves the boxes, the wheel comes closer and
// never through, a double-click on a box looks at the point of its face under the pointer, Home
// frames the scene, Ctrl+Z goes back a gesture, the arrows orbit and with Shift move across,
// a middle or Shift drag pans; a pinch and a touchpad's pixel scroll (Qt's events, which XTest
// cannot make) dolly in proportion. After each, the Result line is what ovix-cli prints for the
// boxes' texts. Run at 100 % and at 200 % (QT_SCALE_FACTOR).
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

#include "camera/camera_moves.h"
#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/preview_script.h"
#include "ui/calc_dlg.h"

namespace {

// A red cube of side 2 at the origin: its face towards +z lies in z = 1.
const char kBoxScene[] = "#VRML V2.0 utf8\n"
                         "Shape { appearance Appearance { material Material { diffuseColor 0.8 0.2 0.2 } }\n"
                         "        geometry Box { size 2 2 2 } }\n";

std::string Box(QWidget* window, int id) {
    QWidget* box = GetDlgItem(window, id);
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text().toStdString();
    if (auto* text = qobject_cast<QPlainTextEdit*>(box)) return text->toPlainText().toStdString();
    return "(no box)";
}

struct Boxes {
    std::string position, target, up, result;
    bool operator==(const Boxes&) const = default;
};

Boxes Read(QWidget* window) {
    return {Box(window, IDC_POSITION), Box(window, IDC_TARGET), Box(window, IDC_UP), Box(window, IDC_RESULT)};
}

CVector3 Vector(const std::string& text) {
    CVector3 v;
    EXPECT_TRUE(v.Parse(text)) << text;
    return v;
}

void Type(QWidget* window, const char* position, const char* target, const char* up) {
    const std::pair<int, const char*> texts[] = {{IDC_POSITION, position}, {IDC_TARGET, target}, {IDC_UP, up}};
    for (const auto& [id, text] : texts) {
        QWidget* box = GetDlgItem(window, id);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
}

// The Result line is what ovix-cli answers for the texts in the boxes, with the Digits setting's
// decimals when one is chosen.
void ExpectResultOfTheBoxes(const Boxes& boxes, int digits = 0) {
    std::vector<std::string> command = {OVIX_CLI, boxes.position, boxes.target, boxes.up};
    if (digits != 0) command.insert(command.begin() + 1, {"--digits", std::to_string(digits)});
    const RunResult cli = RunToEnd(command, {}, kStepTimeoutMs);
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.out, boxes.result + "\n") << boxes.position << " / " << boxes.target << " / " << boxes.up;
}

// Pointer events on the X server, through XTest; the screen's pixels are the device pixels.
// Where the view's pixel (0, 0) is on that screen comes from its place on X11, and from the
// picture itself on weston, whose clients do not know their place.
class Pointer {
public:
    Pointer(std::string display, QWidget* view, QPointF origin) : m_display(std::move(display)), m_view(view), m_origin(origin) {}
    // The screen pixel of a point of the view, in its own (logical) coordinates.
    QPoint At(QPointF local) const {
        const QPointF p = m_origin + local * m_view->devicePixelRatioF();
        return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
    }
    void Run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "xdotool");
        const RunResult run = RunToEnd(arguments, {"DISPLAY=" + m_display}, kStepTimeoutMs);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    void MoveTo(QPointF local) const {
        const QPoint p = At(local);
        Run({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
    }
    // A drag in steps, the button pressed at from and released at to.
    void Drag(QPointF from, QPointF to, const std::string& button = "1") const {
        MoveTo(from);
        std::vector<std::string> script = {"mousedown", button};
        for (int step = 1; step <= 8; ++step) {
            const QPoint p = At(from + (to - from) * (step / 8.0));
            script.insert(script.end(), {"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        }
        script.insert(script.end(), {"mouseup", button});
        Run(script);
    }

private:
    std::string m_display;
    QWidget* m_view;
    QPointF m_origin;
};

// The centre of the box's red pixels on the X screen, which the camera 0 0 10 puts at the
// picture's centre: their median, which a few red pixels elsewhere on the screen do not move.
// Null until the picture shows it.
std::optional<QPointF> RedOnScreen(const std::string& display) {
    const RunResult shot = RunToEnd({"import", "-window", "root", "png:-"}, {"DISPLAY=" + display}, kStepTimeoutMs);
    QImage image;
    if (shot.status != 0 || !image.loadFromData(QByteArray::fromStdString(shot.out), "PNG")) return std::nullopt;
    std::vector<double> xs, ys;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const QRgb p = image.pixel(column, row);
            if (qRed(p) > 100 && qGreen(p) < 80 && qBlue(p) < 80) {
                xs.push_back(column + 0.5);
                ys.push_back(row + 0.5);
            }
        }
    }
    if (xs.size() < 50) return std::nullopt;
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    };
    return QPointF(median(xs), median(ys));
}

// Waits until the boxes differ from before; what they then show.
Boxes Changed(QWidget* window, const Boxes& before) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return Read(window) != before; }, kStepTimeoutMs)) << "the boxes did not change";
    // Events still queued (the rest of a drag) are read before looking.
    QTest::qWait(0);
    return Read(window);
}

// The Preview on the screen whole, at 200 % too, so that every pointer event lands on its view,
// then scene opened in it; the pointer events for its view. On weston the view's place comes
// from the red box's pixels, which then must show at the picture's centre.
std::optional<Pointer> PlacePreview(QWidget* preview, QOpenGLWidget* view, const std::string& display,
                                    const std::string& scene, const std::function<void()>& centreTheBox) {
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // An odd width: on weston at 100 % a window whose surface EGL made 16-bit had rows it could
    // not show there, and the Preview stopped updating.
    preview->setGeometry(0, 0, 401, 330);
    const auto onScreen = [&] {
        const QRect screen = preview->screen()->geometry();
        return screen.contains(view->mapToGlobal(QPoint(0, 0))) &&
               screen.contains(view->mapToGlobal(QPoint(view->width() - 1, view->height() - 1)));
    };
    EXPECT_TRUE(wayland || QTest::qWaitFor(onScreen, kStepTimeoutMs))
        << "the Preview at " << preview->geometry().x() << "," << preview->geometry().y() << " "
        << preview->geometry().width() << "x" << preview->geometry().height();
    OpenIn(preview, scene);
    centreTheBox();
    QPointF origin = QPointF(view->mapToGlobal(QPoint(0, 0))) * view->devicePixelRatioF();
    if (wayland) {
        // The compositor may still be sizing the window: the box seen twice at one size.
        std::optional<QPointF> red;
        QSize seen;
        const bool found = QTest::qWaitFor(
            [&] {
                const QSize now = view->size();
                red = RedOnScreen(display);
                const bool settled = red && now == seen && now == view->size();
                seen = now;
                return settled;
            },
            kStepTimeoutMs);
        EXPECT_TRUE(found) << "the box is not on the screen";
        if (!found) return std::nullopt;
        origin = *red - QPointF(view->width() / 2.0, view->height() / 2.0) * view->devicePixelRatioF();
    }
    return Pointer(display, view, origin);
}

void RunNavigationScript(const std::string& work) {
    int argc = 1;
    char name[] = "ui_navigation_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    const std::string display = getenv("OVIX_TEST_XDISPLAY");
    const std::string scene = work + "/box.wrl";
    std::ofstream(scene) << kBoxScene;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        auto* view = preview->findChild<QOpenGLWidget*>();
        ASSERT_NE(view, nullptr);
        const std::optional<Pointer> placed =
            PlacePreview(preview, view, display, scene, [&] { Type(window, "0 0 10", "0 0 0", "0 1 0"); });
        ASSERT_TRUE(placed);
        const Pointer& pointer = *placed;
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);

        // Left drag: Position turns about the target at the same distance; Target and Up stay.
        const Boxes start = Read(window);
        pointer.Drag(centre, centre + QPointF(60, 25));
        const Boxes orbited = Changed(window, start);
        EXPECT_NE(orbited.position, start.position);
        EXPECT_EQ(orbited.target, "0 0 0");
        EXPECT_EQ(orbited.up, "0 1 0");
        EXPECT_NEAR(Vector(orbited.position).Length(), 10, 0.005 * std::sqrt(3.0));
        // Dragged right, the scene turned right: the camera went to its left, and down lifted it.
        EXPECT_LT(Vector(orbited.position).x, 0);
        EXPECT_GT(Vector(orbited.position).y, 0);
        ExpectResultOfTheBoxes(orbited);

        // There and back within one gesture: the boxes as they were.
        pointer.MoveTo(centre);
        pointer.Run({"mousedown", "1"});
        pointer.MoveTo(centre + QPointF(-45, 30));
        const Boxes away = Changed(window, orbited);
        EXPECT_NE(away.position, orbited.position);
        pointer.MoveTo(centre + QPointF(-20, -35));
        pointer.MoveTo(centre);
        pointer.Run({"mouseup", "1"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return Read(window) == orbited; }, kStepTimeoutMs))
            << Read(window).position << " is not " << orbited.position;

        // The wheel turned forward comes closer, along the same line; a great many notches never
        // pass the target.
        Type(window, "0 0 10", "0 0 0", "0 1 0");
        const Boxes far = Read(window);
        pointer.MoveTo(centre);
        pointer.Run({"click", "--repeat", "3", "--delay", "1", "4"});
        const Boxes nearer = Changed(window, far);
        EXPECT_LT(Vector(nearer.position).z, 10);
        EXPECT_GT(Vector(nearer.position).z, 5);
        EXPECT_EQ(nearer.target, "0 0 0");
        ExpectResultOfTheBoxes(nearer);
        pointer.Run({"click", "--repeat", "150", "--delay", "1", "4"});
        const Boxes closest = Changed(window, nearer);
        const CVector3 last = Vector(closest.position);
        EXPECT_GT(last.z, 0) << closest.position;
        EXPECT_EQ(last.x, 0);
        EXPECT_EQ(last.y, 0);
        ExpectResultOfTheBoxes(closest);

        // Home frames the box along the same view: its bounding sphere, of radius sqrt(3),
        // touching the field of view of 45 degrees.
        QTest::keyClick(view, Qt::Key_Home);
        const Boxes framed = Changed(window, closest);
        EXPECT_EQ(framed.target, "0 0 0");
        EXPECT_NEAR(Vector(framed.position).z, std::sqrt(3.0) / std::sin(std::numbers::pi / 8), 0.01);
        ExpectResultOfTheBoxes(framed);

        // Double-click on the box's face: the point under the pointer becomes the Target, as
        // the ray through that pixel meets z = 1, within 1 % of the box's size; and, with four
        // decimals in the boxes (the Digits setting), within half a device pixel: the pixel
        // picked is the one under the pointer, not its neighbour.
        auto* digits = preview->findChild<QComboBox*>(QStringLiteral("digits"));
        ASSERT_NE(digits, nullptr);
        digits->setCurrentIndex(digits->findText(QStringLiteral("Digits: 4")));
        Type(window, "0 0 10", "0 0 0", "0 1 0");
        const Boxes ahead = Read(window);
        const QPointF spot = centre + QPointF(17, -12);
        pointer.MoveTo(spot);
        pointer.Run({"click", "--repeat", "2", "--delay", "60", "1"});
        const Boxes looked = Changed(window, ahead);
        EXPECT_EQ(looked.position, ahead.position);
        const qreal ratio = view->devicePixelRatioF();
        const QPoint pixel = (spot * ratio).toPoint();
        const CViewSize size{std::round(view->width() * ratio), std::round(view->height() * ratio)};
        const CCamera camera{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
        const CVector3 ray = PixelRay(camera, pixel.x() + 0.5, pixel.y() + 0.5, size);
        const CVector3 expected = camera.position.Add(ray.Scale((1 - 10) / ray.z));
        const CVector3 target = Vector(looked.target);
        std::printf("double-click at %d,%d of %gx%g (ratio %.4f): target %s, expected %.4f %.4f %.4f\n", pixel.x(), pixel.y(),
                    size.width, size.height, ratio, looked.target.c_str(), expected.x, expected.y, expected.z);
        EXPECT_NEAR(target.z, 1, 0.01) << "not on the face";
        EXPECT_LT(target.Subtract(expected).Length(), 0.02);
        const double pixelOnFace = 9 * 2 * std::tan(std::numbers::pi / 8) / size.height;
        EXPECT_LT(target.Subtract(expected).Length(), pixelOnFace / 2 + 1e-4);
        EXPECT_GT(target.x, 0.05);
        EXPECT_GT(target.y, 0.05);
        ExpectResultOfTheBoxes(looked, 4);

        // On the background it does nothing.
        pointer.MoveTo(QPointF(6, 6));
        pointer.Run({"click", "--repeat", "2", "--delay", "60", "1"});
        QTest::qWait(0);
        // Ctrl+Z goes back one gesture at a time, to the typed camera; Ctrl+Shift+Z forward.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Read(window) == ahead; }, kStepTimeoutMs)) << Read(window).target;
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Read(window) == looked; }, kStepTimeoutMs)) << Read(window).target;
        digits->setCurrentIndex(digits->findText(QStringLiteral("Digits: Auto")));

        // From the typed camera 0 0 10, each gesture: the boxes it leaves, within the rounding
        // of their two decimals and, for a drag, a pixel of the pointer's place.
        const double turn = 5 * std::numbers::pi / 180;
        const double across = 2 * 10 * std::tan(std::numbers::pi / 8) / std::min(view->width(), view->height());
        const auto expectBoxes = [&](const Boxes& boxes, const CVector3& position, const CVector3& target, double within) {
            EXPECT_LT(Vector(boxes.position).Subtract(position).Length(), within) << boxes.position;
            EXPECT_LT(Vector(boxes.target).Subtract(target).Length(), within) << boxes.target;
            EXPECT_EQ(boxes.up, "0 1 0");
            ExpectResultOfTheBoxes(boxes);
        };
        const auto typed = [&] {
            Type(window, "0 0 10", "0 0 0", "0 1 0");
            return Read(window);
        };

        // Keys: arrows orbit by 5 degrees, Shift and an arrow moves the camera a tenth of the
        // picture that way, + and Page Down dolly.
        struct KeyCase {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            CVector3 position, target;
        };
        const double side = 10 * std::sin(turn), ahead10 = 10 * std::cos(turn), step = across * std::min(view->width(), view->height()) / 10;
        const KeyCase keys[] = {
            {"Left", Qt::Key_Left, Qt::NoModifier, {-side, 0, ahead10}, {0, 0, 0}},
            {"Right", Qt::Key_Right, Qt::NoModifier, {side, 0, ahead10}, {0, 0, 0}},
            {"Up", Qt::Key_Up, Qt::NoModifier, {0, side, ahead10}, {0, 0, 0}},
            {"Down", Qt::Key_Down, Qt::NoModifier, {0, -side, ahead10}, {0, 0, 0}},
            {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, {-step, 0, 10}, {-step, 0, 0}},
            {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, {0, step, 10}, {0, step, 0}},
            {"+", Qt::Key_Plus, Qt::NoModifier, {0, 0, 9}, {0, 0, 0}},
            {"Page Down", Qt::Key_PageDown, Qt::NoModifier, {0, 0, 10 / 0.9}, {0, 0, 0}},
        };
        for (const KeyCase& c : keys) {
            SCOPED_TRACE(c.name);
            const Boxes before = typed();
            QTest::keyClick(view, c.key, c.modifiers);
            expectBoxes(Changed(window, before), c.position, c.target, 0.01);
        }

        // Middle drag and Shift + left drag pan: the view's direction stays, and what was under
        // the pointer at the target's depth follows it.
        const QPointF moved(40, -30);
        const CVector3 panned{-moved.x() * across, moved.y() * across, 0};
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(shift ? "Shift + left drag" : "middle drag");
            const Boxes before = typed();
            if (shift) pointer.Run({"keydown", "Shift_L"});
            pointer.Drag(centre, centre + moved, shift ? "1" : "2");
            if (shift) pointer.Run({"keyup", "Shift_L"});
            const Boxes after = Changed(window, before);
            expectBoxes(after, panned.Add({0, 0, 10}), panned, 0.01 + across);
            const CVector3 along = Vector(after.position).Subtract(Vector(after.target));
            EXPECT_LT(along.Subtract({0, 0, 10}).Length(), 0.011) << after.position << " / " << after.target;
        }

        // A pinch and a touchpad's fine scroll, as Qt hands them over: in proportion, not in
        // notch-sized jumps. Fingers twice 10 % apart come 1.1 x 1.1 times closer; a tenth of
        // a notch in pixels a tenth of a notch's 10 %, and ten of them one notch.
        struct FineCase {
            const char* name;
            int events;
            bool pinch;
            double distance;
        };
        const FineCase fine[] = {
            {"pinch", 2, true, 10 / (1.1 * 1.1)},
            {"one pixel scroll", 1, false, 10 * std::pow(0.9, 0.1)},
            {"ten pixel scrolls", 10, false, 9},
        };
        const QPointF globalCentre = view->mapToGlobal(centre);
        for (const FineCase& c : fine) {
            SCOPED_TRACE(c.name);
            const Boxes before = typed();
            for (int i = 0; i < c.events; ++i) {
                if (c.pinch) {
                    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre,
                                              centre, globalCentre, 0.1, {});
                    QApplication::sendEvent(view, &pinch);
                } else {
                    QWheelEvent scroll(centre, globalCentre, QPoint(0, 12), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                                       Qt::ScrollUpdate, false);
                    QApplication::sendEvent(view, &scroll);
                }
            }
            expectBoxes(Changed(window, before), {0, 0, c.distance}, {0, 0, 0}, 0.006);
        }

    });
}

// A red box on a wide grey floor, seen from the scene's own Viewpoint 10 above the floor
// looking down 34 degrees at the box (its own up 0 0.83 -0.55, at right angles to the view).
const char kLookingDownScene[] = "#VRML V2.0 utf8\n"
                                 "Viewpoint { position 0 10 14.8257 orientation -1 0 0 0.593412 }\n"
                                 "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
                                 "        geometry Box { size 2 2 2 } }\n"
                                 "Transform { translation 0 -1.05 0 children Shape {\n"
                                 "  appearance Appearance { material Material { diffuseColor 0.5 0.55 0.5 } }\n"
                                 "  geometry Box { size 40 0.1 40 } } }\n";

// From a scene's Viewpoint that looks down, a drag sideways turns about the world's up through
// the Target: Up stays 0 1 0, the camera keeps its height above the floor, half a turn for the
// picture's width; the arrows do the same, and a tour key added then is level.
void RunLookingDownScript(const std::string& work) {
    int argc = 1;
    char name[] = "ui_navigation_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    const std::string display = getenv("OVIX_TEST_XDISPLAY");
    const std::string scene = work + "/looking-down.wrl";
    std::ofstream(scene) << kLookingDownScene;

    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        auto* view = preview->findChild<QOpenGLWidget*>();
        ASSERT_NE(view, nullptr);
        // Four decimals in the boxes (the Digits setting); opening the scene chooses its Viewpoint.
        auto* digits = preview->findChild<QComboBox*>(QStringLiteral("digits"));
        ASSERT_NE(digits, nullptr);
        digits->setCurrentIndex(digits->findText(QStringLiteral("Digits: 4")));
        const Boxes typed = Read(window);
        const std::optional<Pointer> placed = PlacePreview(preview, view, display, scene, [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Read(window).position.rfind("0 10 14.8257", 0) == 0; }, kStepTimeoutMs))
                << Read(window).position;
        });
        ASSERT_TRUE(placed);
        const Boxes chosen = Read(window);
        ASSERT_NE(chosen, typed);
        // Its orientation, with the world's up in Up.
        EXPECT_EQ(chosen.up, "0 1 0");
        EXPECT_NE(chosen.result.find("orientation -1 0 0 0.5934"), std::string::npos) << chosen.result;
        ExpectResultOfTheBoxes(chosen, 4);
        const CVector3 target = Vector(chosen.target);
        const CVector3 start = Vector(chosen.position).Subtract(target);

        // The offset from the target after a move: its height and its turn about +y from the start.
        struct Turned {
            double height, across, angle;
        };
        const auto turned = [&](const Boxes& boxes) {
            const CVector3 offset = Vector(boxes.position).Subtract(target);
            return Turned{offset.y, std::hypot(offset.x, offset.z),
                          std::atan2(start.z * offset.x - start.x * offset.z, start.x * offset.x + start.z * offset.z)};
        };
        const double step = 1e-4;  // the boxes' four decimals
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);
        const double dragged = 150;
        placed->Drag(centre, centre + QPointF(dragged, 0));
        const Boxes after = Changed(window, chosen);
        EXPECT_EQ(after.up, "0 1 0");
        EXPECT_EQ(after.target, chosen.target);
        const Turned moved = turned(after);
        EXPECT_NEAR(moved.height, start.y, 2 * step) << "the camera left its height: " << after.position;
        EXPECT_NEAR(moved.across, std::hypot(start.x, start.z), 2 * step) << after.position;
        // Dragged right, the camera went to the left: half a turn a picture's width, to a pixel.
        const double perPixel = std::numbers::pi / view->width();
        EXPECT_NEAR(moved.angle, -dragged * perPixel, 1.5 * perPixel) << after.position;
        ExpectResultOfTheBoxes(after, 4);

        // The arrows: 5 degrees about +y, the height kept.
        QTest::keyClick(view, Qt::Key_Right);
        const Boxes keyed = Changed(window, after);
        EXPECT_EQ(keyed.up, "0 1 0");
        EXPECT_NEAR(turned(keyed).height, start.y, 2 * step) << keyed.position;
        EXPECT_NEAR(turned(keyed).angle - moved.angle, 5 * std::numbers::pi / 180, 1e-3) << keyed.position;
        ExpectResultOfTheBoxes(keyed, 4);

        // A tour key made here is as level.
        auto* add = preview->findChild<QPushButton*>(QStringLiteral("tourAddKey"));
        auto* keys = preview->findChild<QListWidget*>(QStringLiteral("tourKeys"));
        ASSERT_TRUE(add != nullptr && keys != nullptr);
        add->click();
        ASSERT_EQ(keys->count(), 1);
        EXPECT_TRUE(keys->item(0)->text().endsWith(QStringLiteral("up 0 1 0"))) << keys->item(0)->text().toStdString();
    });
}

// Home on a small scene just off the origin: a coordinate of the frame that rounds to zero with
// the boxes' decimals is written 0, never -0, in the boxes and so in the Result.
void RunHomeMinusZeroScript(const std::string& work) {
    int argc = 1;
    char name[] = "ui_navigation_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(work));
    const std::string scene = work + "/small.wrl";
    std::ofstream(scene) << "#VRML V2.0 utf8\nTransform { translation -0.0004 0.0186 0.025 children Shape {"
                            " geometry Box { size 0.01 0.01 0.01 } } }\n";
    CCalcDlg dlg;
    dlg.SetDefaults();
    RunWithPreview(dlg, [&](QDialog* window, QWidget* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, kStepTimeoutMs));
        auto* view = preview->findChild<QOpenGLWidget*>();
        ASSERT_NE(view, nullptr);
        OpenIn(preview, scene);
        Type(window, "0 0 10", "0 0 0", "0 1 0");
        const Boxes typed = Read(window);
        QTest::keyClick(view, Qt::Key_Home);
        const Boxes framed = Changed(window, typed);
        for (const std::string& box : {framed.position, framed.target}) {
            EXPECT_EQ((" " + box + " ").find(" -0 "), std::string::npos) << box;
        }
        EXPECT_EQ(framed.target, "0 0.02 0.03");
        ExpectResultOfTheBoxes(framed);
    });
}

TEST(PreviewNavigation, OnX11TheBoxesFollowEveryGesture) { RunOnX11(RunNavigationScript); }

TEST(PreviewNavigation, OnX11HomeWritesNoMinusZero) { RunOnX11(RunHomeMinusZeroScript); }

TEST(PreviewNavigation, OnWaylandTheBoxesFollowEveryGesture) { RunOnWeston(RunNavigationScript, 1000, 740); }

TEST(PreviewNavigation, OnX11ADragFromALookingDownViewpointKeepsTheWorldLevel) { RunOnX11(RunLookingDownScript); }

TEST(PreviewNavigation, OnWaylandADragFromALookingDownViewpointKeepsTheWorldLevel) {
    RunOnWeston(RunLookingDownScript, 1000, 740);
}

}  // namespace
