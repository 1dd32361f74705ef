// Runs a dialog's DoModal while a test script drives the open window with real events.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialog.h"

// How long a script may keep a dialog open before the run gives up on it.
inline constexpr int kModalWatchdogMs = 90000;
// How long a test waits for what it expects to happen (it goes on as soon as it does): generous,
// for a loaded machine, and below the watchdog.
inline constexpr int kDeadlineMs = 30000;

// Calls dialog.DoModal(); as soon as its window is on screen, runs script with it. If the
// script leaves the window open, or hangs, the window is ended with -2 and the test fails.
inline INT_PTR RunModal(CDialog& dialog, const std::function<void(QDialog*)>& script) {
    bool scriptLeftItOpen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(dialog.m_hWnd);
        if (window == nullptr) {
            ADD_FAILURE() << "DoModal did not make a window";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, kDeadlineMs));
        script(window);
        if (dialog.m_hWnd == window && window->isVisible()) {
            scriptLeftItOpen = true;
            window->done(-2);
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "dialog still open after " << kModalWatchdogMs << " ms";
        if (auto* window = qobject_cast<QDialog*>(dialog.m_hWnd)) window->done(-2);
    });
    watchdog.start(kModalWatchdogMs);
    const INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(scriptLeftItOpen) << "the script did not end the dialog";
    return result;
}

// While it lives: once a dialog other than the one now on top opens, runs script with it.
// Make it just before the click or key that opens the dialog, since that runs modally; when
// it goes out of scope without having seen a dialog open, the test fails.
class NextDialog {
public:
    explicit NextDialog(std::function<void(QDialog*)> script) : m_script(std::move(script)) {
        QWidget* below = QApplication::activeModalWidget();
        QObject::connect(&m_poll, &QTimer::timeout, [this, below] {
            auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (top == nullptr || top == below || !top->isVisible()) return;
            m_poll.stop();
            m_ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(top, kDeadlineMs));
            m_script(top);
            if (top->isVisible()) {
                ADD_FAILURE() << "the script left " << top->windowTitle().toStdString() << " open";
                top->done(-2);
            }
        });
        m_poll.start(10);
    }
    NextDialog(const NextDialog&) = delete;
    NextDialog& operator=(const NextDialog&) = delete;
    ~NextDialog() {
        m_poll.stop();
        EXPECT_TRUE(m_ran) << "no dialog opened";
    }

private:
    std::function<void(QDialog*)> m_script;
    QTimer m_poll;
    bool m_ran = false;
};
