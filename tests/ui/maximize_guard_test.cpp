// A title bar that offers maximize against the window's styles: the calculator (no maximize
// box) comes straight back to its own size.
#include <QTest>
#include <QWindow>

#include "tests/ui/modal_run.h"
#include "ui/calc_dlg.h"

namespace {

TEST(MaximizeGuard, CalculatorAskedToMaximizeComesBackToItsOwnFixedSize) {
    CCalcDlg dlg;
    dlg.SetDefaults();
    RunModal(dlg, [](QDialog* window) {
        const QSize own = window->size();
        QWindow* handle = window->windowHandle();
        const auto backToItsOwn = [&] {
            return !(handle->windowStates() & Qt::WindowMaximized) && window->size() == own &&
                   window->minimumSize() == own && window->maximumSize() == own;
        };
        // What Qt's Wayland decoration does when its maximize button is pressed; twice, since
        // the guard must not be used up by the first time.
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            handle->setWindowStates(Qt::WindowMaximized);
            EXPECT_TRUE(QTest::qWaitFor(backToItsOwn, kDeadlineMs))
                << "states " << handle->windowStates() << ", " << window->width() << "x" << window->height()
                << ", at most " << window->maximumWidth();
        }
        window->done(IDCANCEL);
    });
}

}  // namespace
