// What the Preview's tests share: a folder of the test's own, finding the Preview (a module the
// calculator loads), opening it with F3, and running a script on a test Xvfb of its own.
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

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

// A script of the preview on xcb, under this test process's own Xvfb and settings folder.
inline void RunOnX11(void (*script)(const std::string& work)) {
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
