// The calculator under a real X server: other programs see its window and read its Copy.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/xvfb_server.h"
#include "ui/calc_dlg.h"

namespace {

// One bound for the X server's start and for each helper program's start and run.
constexpr int kProcessTimeoutMs = 10000;

// Runs a program to its end while this process goes on answering the X server (a clipboard
// reader waits on us, the selection's owner). Returns its standard output.
QString RunAndRead(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kProcessTimeoutMs)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    // qWaitFor keeps handling events while it waits, and waitForFinished would block this thread;
    // xclip asks the selection's owner, this process, for the text, so a blocking wait would stall
    // until the timeout.
    const bool finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kProcessTimeoutMs);
    if (!finished) {
        // After the kill, the short wait lets the process end, and whatever output it gave is
        // still returned below.
        process.kill();
        process.waitForFinished(1000);
        ADD_FAILURE() << program.toStdString() << " did not finish within " << kProcessTimeoutMs << " ms";
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void TypeInto(QWidget* window, int id, const char* text) {
    QWidget* box = GetDlgItem(window, id);
    // The click gives the box the focus and Ctrl+A selects its text, so the typed keys replace it
    // instead of adding to it.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(text));
}

TEST(CalcWindowOnX11, MapsWithItsIconAndAnotherProcessReadsWhatCopyPut) {
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kProcessTimeoutMs, &error)) << error;
    const QString display = QString::fromStdString(xvfb.Display());
    // Set before the QApplication is built, which is when Qt reads them; xcb keeps Qt on X even
    // when a Wayland display is also set.
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    int argc = 1;
    char name[] = "ui_x11_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    QString windowInfo, iconInfo, pasted;
    CCalcDlg dlg;
    dlg.SetDefaults();
    RunModal(dlg, [&](QDialog* window) {
        windowInfo = RunAndRead("xwininfo", {"-display", display, "-name", "Ovix"});
        iconInfo = RunAndRead("xprop", {"-display", display, "-name", "Ovix", "_NET_WM_ICON"});

        TypeInto(window, IDC_POSITION, "0 5 0");
        TypeInto(window, IDC_UP, "0 0 -1");
        // Return goes to the last box typed into, which still has the focus, so the new values are
        // taken before Copy is pressed.
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        QTest::mouseClick(GetDlgItem(window, IDC_COPY), Qt::LeftButton);
        pasted = RunAndRead("xclip", {"-display", display, "-o", "-selection", "clipboard"});

        // Escape rejects the dialog, ending its modal run; the checks below run only after that.
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });

    EXPECT_TRUE(windowInfo.contains("Map State: IsViewable")) << windowInfo.toStdString();
    // xprop lists each size held in _NET_WM_ICON, so both sizes must be found.
    EXPECT_TRUE(iconInfo.contains("Icon (32 x 32)")) << iconInfo.left(200).toStdString();
    EXPECT_TRUE(iconInfo.contains("Icon (16 x 16)")) << iconInfo.left(200).toStdString();
    EXPECT_EQ(pasted.toStdString(), "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");
}

}  // namespace
