// Under a window manager that lets the user minimize any dialog: a minimized modal dialog
// comes back when the user reaches for the window it blocks, instead of leaving that window
// deaf with no way back. Real X server, real window manager, real input through XTEST.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/openbox_session.h"
#include "tests/ui/xvfb_server.h"
#include "ui/calc_dlg.h"

namespace {

// Deadlines, not waits: a loaded machine is slow to map, minimize and raise windows.
constexpr int kTimeoutMs = 60000;

// Runs a program to its end while this process goes on serving its windows; its output.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kTimeoutMs)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString Id(QWidget* window) { return QString::number(window->winId()); }

// What the window manager says of the window: hidden (minimized) or not.
bool HiddenForTheManager(QWidget* window) {
    return RunTool("xprop", {"-id", Id(window), "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN");
}

// Whether another program finds the window among the visible ones.
bool VisibleToOthers(QWidget* window) {
    return RunTool("xdotool", {"search", "--onlyvisible", "--name", "^" + window->windowTitle() + "$"})
        .split('\n')
        .contains(Id(window));
}

bool OnScreen(QWidget* window) { return !window->isMinimized() && window->windowHandle()->isExposed(); }

enum class Reach { ClickTheCalculator, ActivateTheCalculator };

TEST(ModalDialogUnderOpenbox, MinimizedCreditsComesBackWhenTheUserReachesForTheCalculator) {
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kTimeoutMs, &error)) << error;
    OpenboxSession openbox;
    ASSERT_TRUE(openbox.Start(xvfb.Display(), kTimeoutMs, &error)) << error;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "ui_openbox_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    for (Reach reach : {Reach::ClickTheCalculator, Reach::ActivateTheCalculator}) {
        SCOPED_TRACE(static_cast<int>(reach));
        CCalcDlg dlg;
        dlg.SetDefaults();
        RunModal(dlg, [&](QDialog* calculator) {
            NextDialog nextAbout([&](QDialog* about) {
                NextDialog nextCredits([&](QDialog* credits) {
                    RunTool("xdotool", {"windowminimize", Id(credits)});
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !OnScreen(credits); }, kTimeoutMs)) << "not minimized";
                    // The window manager hands the focus on (to About, below Credits): that alone
                    // is not the user asking, and the dialog stays where the user put it. Waited
                    // for as the event it is, then handled.
                    EXPECT_TRUE(QTest::qWaitFor([&] {
                        const QString focus = RunTool("xdotool", {"getwindowfocus"}).trimmed();
                        return !focus.isEmpty() && focus != Id(credits);
                    }, kTimeoutMs)) << "the focus was not handed on";
                    QCoreApplication::processEvents();
                    EXPECT_FALSE(OnScreen(credits));
                    EXPECT_TRUE(HiddenForTheManager(credits));

                    // A user's hand is slower than a window manager's: a reach within half a
                    // second of the dialog going is taken for the hand-on. This pause is the
                    // user's, a lower bound that a loaded machine only lengthens.
                    QTest::qWait(1000);
                    if (reach == Reach::ClickTheCalculator) {
                        RunTool("xdotool", {"mousemove", "--window", Id(calculator), "20", "150", "click", "1"});
                    } else {
                        RunTool("xdotool", {"windowactivate", Id(calculator)});
                    }
                    EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(credits); }, kTimeoutMs)) << "still minimized";
                    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == credits; }, kTimeoutMs))
                        << "Credits did not get the focus back";
                    EXPECT_FALSE(HiddenForTheManager(credits));
                    EXPECT_TRUE(VisibleToOthers(credits));
                    QTest::keyClick(credits->focusWidget(), Qt::Key_Return);
                });
                QTest::mouseClick(GetDlgItem(about, IDC_LOGO), Qt::LeftButton);
                QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
            });
            QTest::mouseClick(GetDlgItem(calculator, IDC_ABOUT), Qt::LeftButton);
            QTest::keyClick(calculator->focusWidget(), Qt::Key_Escape);
        });
    }
}

}  // namespace
