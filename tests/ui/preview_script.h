// What the Preview's tests share: a folder of the test's own, finding the Preview (a module the
// calculator loads), opening it with F3, and running a script on a test Xvfb of its own or on a
// weston nested in one.
#pragma once

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <gtest/gtest.h>

#include "desktop/wayland_frames.h"
#include "platform/caption_bar.h"
#include "tests/ui/modal_run.h"
#include "tests/ui/weston_server.h"
#include "tests/ui/xvfb_server.h"

inline constexpr int kStepTimeoutMs = 15000;
// The Preview lives in a module the calculator loads: found by its name, not its class.
inline QWidget* FindPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("ovixPreview") && widget->isVisible()) return widget;
    }
    return nullptr;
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
inline QWidget* PressF3(QWidget* window) {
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

// Runs the calculator, presses F3 in it and runs script with its window and Preview; then
// closes the Preview and ends the calculator, as a user would.
inline void RunWithPreview(CDialog& calculator, const std::function<void(QDialog* window, QWidget* preview)>& script) {
    RunModal(calculator, [&](QDialog* window) {
        QWidget* preview = PressF3(window);
        ASSERT_NE(preview, nullptr) << "F3 opened no preview";
        script(window, preview);
        preview->close();
        QTest::keyClick(window, Qt::Key_Escape);
    });
}

// Opens the scene at path in the Preview, as its Open Scene… does.
inline void OpenIn(QWidget* preview, const std::string& path) {
    ASSERT_TRUE(QMetaObject::invokeMethod(preview, "OpenScene", Q_ARG(QString, QString::fromStdString(path))));
}

// Clicks button and answers the question it asks with answer; the question's text.
inline QString ClickAndAnswer(QAbstractButton* button, QMessageBox::StandardButton answer) {
    QString question;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->text();
            box->button(answer)->click();
        }
    });
    poll.start(50);
    button->click();  // returns once the question is answered
    return question;
}

// A script of the preview on xcb, under this test process's own Xvfb and settings folder.
// OVIX_TEST_XDISPLAY names the X server, where XTest's pointer events go.
inline void RunOnX11(void (*script)(const std::string& work)) {
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.path.c_str(), 1);
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("OVIX_TEST_XDISPLAY", xvfb.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    script(work.path);
}

// The same as a native Wayland client of a weston nested in the test's own Xvfb, its output
// width x height; OVIX_TEST_XDISPLAY names that Xvfb.
inline void RunOnWeston(void (*script)(const std::string& work), int width, int height) {
    TempDir work;
    setenv("XDG_CONFIG_HOME", work.path.c_str(), 1);
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.Start(kStepTimeoutMs, &error)) << error;
    WestonServer weston;
    ASSERT_TRUE(weston.Start(xvfb.Display(), width, height, kStepTimeoutMs, &error)) << error;
    for (const std::string& change : weston.ClientEnv()) {
        const auto equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    setenv("OVIX_TEST_XDISPLAY", xvfb.Display().c_str(), 1);
    // weston's X11 seat has its keyboard once the pointer has been in its window. It moves its
    // own pointer by the X pointer's steps, from where the X pointer came into its window: so
    // the pointer comes in from outside after the window is on the X screen, and the two agree.
    const EnvChanges onXvfb = {"DISPLAY=" + xvfb.Display()};
    const RunResult mapped = RunToEnd({"xdotool", "search", "--sync", "--onlyvisible", "--class", "^Weston Compositor$"},
                                      onXvfb, kStepTimeoutMs);
    ASSERT_EQ(mapped.status, 0) << "weston's window is not on the X screen: " << mapped.err;
    const RunResult entered = RunToEnd({"xdotool", "mousemove", std::to_string(width + 5), std::to_string(height + 5),
                                        "mousemove", "5", "300"},
                                       onXvfb, kStepTimeoutMs);
    ASSERT_EQ(entered.status, 0) << entered.err;
    // Frames as the program chooses them: this weston draws none, so the windows draw their own
    // captions and Qt's title bar is not there.
    ChooseCaptions(AskWaylandCompositor().frames);
    script(work.path);
    unsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    SetDrawOwnCaptions(false);
}
