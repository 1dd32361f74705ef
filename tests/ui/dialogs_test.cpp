// About, Credits and Help, the tooltips and the system menu, driven with real keys and clicks.
#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QWindow>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "ui/calc_dlg.h"

namespace {

// What a user sees of a dialog: its title and each control's id and text, in order.
struct Seen {
    // Compared with the defaulted == across the three ways of opening About.
    std::string title;
    std::vector<std::pair<int, std::string>> controls;
    bool operator==(const Seen&) const = default;
};

// Counts the tooltip events Qt sends a widget: it sends one when the pointer has rested on it,
// and the widget's tip (if any) is shown while that event is handled.
struct ToolTipAsked : QObject {
    // Installs itself on the widget at once and removes itself when destroyed, so it must not
    // outlive the widget.
    explicit ToolTipAsked(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~ToolTipAsked() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) ++count;
        // Returning false lets the event go on to the widget, so its tip, if it has one, still
        // shows.
        return false;
    }
    QWidget* m_widget;
    int count = 0;
};

// Only labels and push buttons carry a text here. Any other control gives an empty string.
std::string TextOf(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(control)) return button->text().toStdString();
    return {};
}

Seen Look(QDialog* dialog) {
    Seen seen{dialog->windowTitle().toStdString(), {}};
    // Direct children only, in child order, and only those with a control id.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) != 0) seen.controls.emplace_back(GetDlgCtrlID(child), TextOf(child));
    }
    return seen;
}

QPoint Background(QDialog* window) {
    // Between the Up box and the Result label, clear of every control.
    const QPoint point(GetDlgItem(window, IDC_POSITION)->x() - 4, GetDlgItem(window, IDC_UP)->geometry().bottom() + 3);
    EXPECT_EQ(window->childAt(point), nullptr);
    return point;
}

// Clicks through the window, as the window system delivers them: that is where a right click
// becomes a context-menu request and where a window under a modal dialog drops clicks.
void ClickWindowAt(QWidget* window, Qt::MouseButton button, QPoint point) {
    QTest::mouseClick(window->windowHandle(), button, {}, point);
}

QMenu* OpenSystemMenuByRightClick(QDialog* window) {
    ClickWindowAt(window, Qt::RightButton, Background(window));
    // The popup is looked up right after the click, so the menu must already be open when the
    // click returns.
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << "no system menu";
    return menu;
}

QMenu* OpenSystemMenuByAltSpace(QDialog* window) {
    QTest::keyClick(window->focusWidget(), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << "no system menu";
    return menu;
}

void Choose(QMenu* menu, const QString& text) {
    // A null menu has already been reported by the helper that opened it, so there is nothing more
    // to fail on.
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            // Clicks the centre of the entry's rectangle. The text must match exactly, ampersand
            // and tab included.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

struct StartedDialog {
    StartedDialog() { dlg.SetDefaults(); }
    CCalcDlg dlg;
};

TEST(AboutDialog, ButtonSystemMenuAndAltSpaceOpenTheSameAbout) {
    enum class Way { Button, RightClickMenu, AltSpaceMenu };
    std::vector<Seen> seen;
    for (Way way : {Way::Button, Way::RightClickMenu, Way::AltSpaceMenu}) {
        SCOPED_TRACE(static_cast<int>(way));
        StartedDialog started;
        RunModal(started.dlg, [&](QDialog* window) {
            bool closed = false;
            // The handler given to NextDialog receives the About dialog that opens next. It
            // records what About shows, checks the logo size and closes About with OK.
            NextDialog nextAbout([&](QDialog* about) {
                seen.push_back(Look(about));
                EXPECT_EQ(GetDlgItem(about, IDC_LOGO)->size(), QSize(210, 46));
                QTest::mouseClick(GetDlgItem(about, IDOK), Qt::LeftButton);
                closed = true;
            });
            switch (way) {
            case Way::Button: QTest::mouseClick(GetDlgItem(window, IDC_ABOUT), Qt::LeftButton); break;
            case Way::RightClickMenu: Choose(OpenSystemMenuByRightClick(window), "&About Ovix"); break;
            case Way::AltSpaceMenu: Choose(OpenSystemMenuByAltSpace(window), "&About Ovix"); break;
            }
            // The menu's command arrives after the menu has closed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, kDeadlineMs));
            QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
        });
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, "About Ovix");
    // Both texts are looked for anywhere among the first About's controls. The other two runs must
    // then equal it in title and in every control.
    const std::pair<int, std::string> name{IDC_STATIC, "Ovix v1.0"};
    const std::pair<int, std::string> what{IDC_STATIC, "VRML View Rotation Calculator"};
    EXPECT_NE(std::find(seen[0].controls.begin(), seen[0].controls.end(), name), seen[0].controls.end());
    EXPECT_NE(std::find(seen[0].controls.begin(), seen[0].controls.end(), what), seen[0].controls.end());
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
}

TEST(AboutDialog, LogoOpensCreditsOverAboutAndEachCloseReturnsToTheOneBelow) {
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        NextDialog nextAbout([&](QDialog* about) {
            // Nested, so the Credits handler is set only while About is open, and Credits is
            // opened from the logo.
            NextDialog nextCredits([&](QDialog* credits) {
                EXPECT_EQ(credits->windowTitle(), "Credits");
                EXPECT_TRUE(about->isVisible());
                // The control at the dialog's horizontal centre, just below the OK button's top,
                // must be OK, which means the button is centred.
                EXPECT_EQ(TextOf(credits->childAt(credits->width() / 2, GetDlgItem(credits, IDOK)->y() + 2)), "OK");
                QTest::keyClick(credits->focusWidget(), Qt::Key_Return);  // OK is the default button
            });
            QTest::mouseClick(GetDlgItem(about, IDC_LOGO), Qt::LeftButton);
            // Credits has closed, and About is the modal window again.
            EXPECT_EQ(QApplication::activeModalWidget(), about);
            QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_ABOUT), Qt::LeftButton);
        // About has closed too, and the calculator is back as the modal window.
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

// The window manager draws the icon it is given in each frame; a dialog given none gets its
// generic one.
TEST(Dialogs, AboutCreditsAndHelpShowTheProgramsIconInTheirFrames) {
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        // The reference is the calculator's own icon. The 16-pixel images are compared, not the
        // QIcon objects.
        const QIcon icon = window->windowHandle()->icon();
        ASSERT_FALSE(icon.isNull());
        const auto expectIcon = [&](QDialog* dialog) {
            const QIcon shown = dialog->windowHandle()->icon();
            EXPECT_FALSE(shown.isNull()) << dialog->windowTitle().toStdString();
            EXPECT_EQ(shown.pixmap(16).toImage(), icon.pixmap(16).toImage()) << dialog->windowTitle().toStdString();
        };
        NextDialog nextAbout([&](QDialog* about) {
            expectIcon(about);
            NextDialog nextCredits([&](QDialog* credits) {
                expectIcon(credits);
                QTest::keyClick(credits->focusWidget(), Qt::Key_Escape);
            });
            QTest::mouseClick(GetDlgItem(about, IDC_LOGO), Qt::LeftButton);
            QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_ABOUT), Qt::LeftButton);
        // Set after About has closed, so this handler receives Help and not About.
        NextDialog nextHelp([&](QDialog* help) {
            expectIcon(help);
            QTest::keyClick(help->focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_HELPBTN), Qt::LeftButton);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(HelpDialog, ShowsItsFourteenLinesWholeAndAnOkButton) {
    const std::vector<std::string> lines = {
        "Ovix v1.0 Help",
        "For more information, see the README.TXT file.",
        "Ovix converts a position/target/up camera model",
        "into an axis-angle orientation for the camera. Enter",
        "the position, target and up vectors into the",
        "appropriate boxes and press 'Update'.  This will",
        "calculate the resultant orientation and display it in",
        "the result box at the bottom of the window.",
        "The input values are triples of floating-point values",
        "representing the x, y and z components of the",
        "input points/vectors. The output is a VRML",
        "Viewpoint node.",
        "The copy button will copy the contents of the result",
        "box onto the clipboard.",
    };
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        NextDialog nextHelp([&](QDialog* help) {
            EXPECT_EQ(help->windowTitle(), "Ovix Help");
            std::vector<std::string> shown;
            // Direct-child labels in child order, so both their number and their order must match
            // the lines.
            for (QLabel* label : help->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                shown.push_back(label->text().toStdString());
                // Whole on its one line: no word lost past the label's edge.
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width()) << shown.back();
                // The label must also end inside the dialog, not only fit its own text.
                EXPECT_LE(label->geometry().right(), help->width());
            }
            EXPECT_EQ(shown, lines);
            EXPECT_EQ(TextOf(GetDlgItem(help, IDOK)), "OK");
            QTest::mouseClick(GetDlgItem(help, IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_HELPBTN), Qt::LeftButton);
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(HelpDialog, F1OpensHelpFromTheCalculatorAndNothingFromAbout) {
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        std::string opened;
        NextDialog nextHelp([&](QDialog* help) {
            opened = help->windowTitle().toStdString();
            QTest::keyClick(help->focusWidget(), Qt::Key_Escape);
        });
        // F1 in the calculator's focused control must open Help at once. The handler records the
        // title before this key press returns.
        QTest::keyClick(window->focusWidget(), Qt::Key_F1);
        EXPECT_EQ(opened, "Ovix Help");

        NextDialog nextAbout([&](QDialog* about) {
            QTest::keyClick(about->focusWidget(), Qt::Key_F1);
            // About must ignore F1. The short wait gives a dialog time to open if one were going
            // to.
            QTest::qWait(200);
            EXPECT_EQ(QApplication::activeModalWidget(), about);
            QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_ABOUT), Qt::LeftButton);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(AboutDialog, WhileOpenTheCalculatorTakesNoClick) {
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        QWidget* position = GetDlgItem(window, IDC_POSITION);
        QTest::mouseClick(position, Qt::LeftButton);
        QTest::keyClick(position, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(position, "0 5 0");
        NextDialog nextAbout([&](QDialog* about) {
            // The click goes through the window that lies under the modal About, where it must be
            // dropped.
            ClickWindowAt(window, Qt::LeftButton, GetDlgItem(window, IDC_UPDATE)->geometry().center());
            QTest::keyClick(about->focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(GetDlgItem(window, IDC_ABOUT), Qt::LeftButton);
        auto* result = qobject_cast<QPlainTextEdit*>(GetDlgItem(window, IDC_RESULT));
        // The result is unchanged: the click on Update while About was open did nothing, although
        // Position reads 0 5 0.
        EXPECT_EQ(result->toPlainText().toStdString(), "Viewpoint { position 0 0 10 orientation 0 1 0 0 }");
        // Once About has closed, the same click works.
        ClickWindowAt(window, Qt::LeftButton, GetDlgItem(window, IDC_UPDATE)->geometry().center());
        // The typed position now reaches the result.
        EXPECT_EQ(result->toPlainText().toStdString(), "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }");
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(ToolTips, EachControlGivesItsTextAndALabelNone) {
    const std::pair<int, const char*> tips[] = {
        {IDOK, "Exit"},
        {IDC_POSITION, "Enter camera position"},
        {IDC_TARGET, "Enter target position"},
        {IDC_UP, "Enter 'up' direction"},
        {IDC_RESULT, "Result"},
        {IDC_ABOUT, "About Ovix"},
        {IDC_HELPBTN, "Display help"},
        {IDC_UPDATE, "Update result"},
        {IDC_COPY, "Copy result to clipboard"},
    };
    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        // Labels and the icon: the pointer rests on them until Qt asks the label for its tip (the
        // tooltip event, sent once the pointer has rested), and no tip shows.
        for (QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(label->text().toStdString());
            // Counts the tooltip events of this label only; the filter is removed at the end of
            // each pass.
            ToolTipAsked asked(label);
            QTest::mouseMove(label, label->rect().center());
            // Waiting for the event proves that Qt asked, and only then does the absence of a tip
            // mean something.
            EXPECT_TRUE(QTest::qWaitFor([&] { return asked.count > 0; }, kDeadlineMs)) << "no tooltip event";
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        }
        for (const auto& [id, text] : tips) {
            SCOPED_TRACE(id);
            QWidget* control = GetDlgItem(window, id);
            QTest::mouseMove(control, QPoint(control->width() / 2, control->height() / 2));
            // Each control's tip must show and read its text. The pointer moves from control to
            // control, so each tip replaces the one before.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == text; }, kDeadlineMs))
                << "shown: " << QToolTip::text().toStdString();
        }
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(SystemMenu, HoldsMoveMinimizeCloseThenAboutAndItsCommandsWork) {
    StartedDialog started;
    const INT_PTR code = RunModal(started.dlg, [&](QDialog* window) {
        QMenu* menu = OpenSystemMenuByRightClick(window);
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> entries;
        // Separators are recorded as "-", so the whole list can be compared with the expected one
        // in a single step.
        for (QAction* action : menu->actions()) entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        const std::vector<std::string> expected = {"&Move", "Mi&nimize", "-", "&Close\tAlt+F4", "&Preview…\tF3", "-", "&About Ovix"};
        EXPECT_EQ(entries, expected);

        Choose(menu, "Mi&nimize");
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, kDeadlineMs));
        // Restores the window, so the rest of the test works on a shown dialog.
        window->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized(); }, kDeadlineMs));

        // A right click on a control opens no system menu.
        ClickWindowAt(window, Qt::RightButton, GetDlgItem(window, IDC_UPDATE)->geometry().center());
        // A right click on a control leaves no popup open.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        Choose(OpenSystemMenuByAltSpace(window), "&Close\tAlt+F4");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kDeadlineMs));
    });
    // Close from the system menu ends the modal run with IDCANCEL, the same code that Escape and
    // the close box give.
    EXPECT_EQ(code, IDCANCEL);
}

}  // namespace
