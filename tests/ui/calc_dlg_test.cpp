// The calculator window driven as a user drives it: keys and mouse clicks on the real dialog.
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "ui/calc_dlg.h"

extern const DialogTemplate kMainDialog;

namespace {

// The Result box text after SetDefaults and before any Update. An Update on these same inputs
// gives another orientation (see the ClickUpdate row below), so finding this string also shows
// that no Update has run.
constexpr const char* kInitialResult = "Viewpoint { position 0 0 10 orientation 0 1 0 0 }";

// EXPECT_NE rather than ASSERT_NE: a missing id is reported, and the test goes on with the null
// pointer that is returned.
QWidget* Control(QWidget* window, int id) {
    QWidget* control = GetDlgItem(window, id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

// Reads the text of either a one-line QLineEdit or a multi-line QPlainTextEdit. Any other kind of
// control records a failure and yields an empty string.
std::string Text(QWidget* window, int id) {
    QWidget* control = Control(window, id);
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text().toStdString();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) return box->toPlainText().toStdString();
    ADD_FAILURE() << "control " << id << " is not an edit box";
    return {};
}

// Clicks into the box, selects everything in it with the keyboard and types over it.
void TypeInto(QWidget* window, int id, const char* text) {
    QWidget* box = Control(window, id);
    // The click gives the box the focus, so the keys that follow go to it.
    QTest::mouseClick(box, Qt::LeftButton);
    // Ctrl+A selects the whole old text, so the typed text replaces it. Without it the keys would
    // land at the click position and mix with what was there.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromLatin1(text));
}

void ClickButton(QWidget* window, int id) { QTest::mouseClick(Control(window, id), Qt::LeftButton); }

// Every test builds the dialog through this, so SetDefaults has filled the members before RunModal
// shows them. The initial texts checked below come from it.
struct StartedDialog {
    StartedDialog() { dlg.SetDefaults(); }
    CCalcDlg dlg;
};

TEST(CalcWindow, StartsWithTheInitialTextsAndTheFocusInPosition) {
    StartedDialog started;
    // Each body ends with Escape, which closes the dialog so that RunModal can return.
    RunModal(started.dlg, [](QDialog* window) {
        EXPECT_EQ(window->windowTitle(), "Ovix");
        EXPECT_EQ(Text(window, IDC_POSITION), "0 0 10");
        EXPECT_EQ(Text(window, IDC_TARGET), "0 0 0");
        EXPECT_EQ(Text(window, IDC_UP), "0 1 0");
        EXPECT_EQ(Text(window, IDC_RESULT), kInitialResult);

        QWidget* position = Control(window, IDC_POSITION);
        EXPECT_EQ(window->focusWidget(), position);
        // The whole Position text starts selected, so typing at once replaces it.
        EXPECT_EQ(qobject_cast<QLineEdit*>(position)->selectedText(), "0 0 10");

        const QList<QSize> iconSizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
        EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(CalcWindow, TabVisitsTheControlsInTemplateOrder) {
    StartedDialog started;
    RunModal(started.dlg, [](QDialog* window) {
        std::vector<int> visited;
        // Nine Tabs from Position pass each tab stop once and come back to Position, the last
        // entry expected. A control missing from the cycle would shift every later entry.
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            visited.push_back(GetDlgCtrlID(window->focusWidget()));
        }
        const std::vector<int> expected = {IDC_TARGET, IDC_UP,   IDC_RESULT, IDC_UPDATE, IDC_HELPBTN,
                                           IDC_ABOUT,  IDOK,     IDC_COPY,   IDC_POSITION};
        EXPECT_EQ(visited, expected);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

// How the user asks for the Update after typing the three boxes.
enum class Trigger { EnterInPosition, EnterInTarget, EnterInUp, EnterInResult, ClickUpdate };

// One row of the table: the three texts typed, how the Update is asked for, and what the three
// input boxes and the Result box must show afterwards, as the dialog rewrites them.
struct UpdateCase {
    const char* position;
    const char* target;
    const char* up;
    Trigger trigger;
    const char* shownPosition;
    const char* shownTarget;
    const char* shownUp;
    const char* result;
};

TEST(CalcWindow, UpdateRewritesTheInputsAndShowsTheNewLine) {
    // The second row shows the rewriting: the leading space and the comma in " 3,3 6" come back as
    // "3 3 6". The third gives a position of only two numbers: the Position box is emptied and the
    // result line carries an empty position, while Target and Up stay as typed.
    const UpdateCase cases[] = {
        {"0 5 0", "0,0,0", "0 0 -1", Trigger::EnterInTarget, "0 5 0", "0 0 0", "0 0 -1",
         "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }"},
        {" 3,3 6", "-7 -4 5", "1 2 0", Trigger::EnterInPosition, "3 3 6", "-7 -4 5", "1 2 0",
         "Viewpoint { position 3 3 6 orientation -0.36 0.90 0.24 1.55 }"},
        {"1 2", "0 0 0", "0 1 0", Trigger::EnterInUp, "", "0 0 0", "0 1 0",
         "Viewpoint { position  orientation 0 1 0 0 }"},
        {"0 5 0", "0 0 0", "0 0 -1", Trigger::EnterInResult, "0 5 0", "0 0 0", "0 0 -1",
         "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }"},
        // The initial inputs, updated: the computed orientation replaces the initial 0 1 0 0.
        {"0 0 10", "0 0 0", "0 1 0", Trigger::ClickUpdate, "0 0 10", "0 0 0", "0 1 0",
         "Viewpoint { position 0 0 10 orientation 1 0 0 0 }"},
    };
    for (const UpdateCase& c : cases) {
        // The rows are hard to tell apart in a failure message, so each is labelled by its typed
        // position.
        SCOPED_TRACE(std::string("position \"") + c.position + "\"");
        StartedDialog started;
        RunModal(started.dlg, [&](QDialog* window) {
            TypeInto(window, IDC_POSITION, c.position);
            TypeInto(window, IDC_TARGET, c.target);
            TypeInto(window, IDC_UP, c.up);
            switch (c.trigger) {
            // After the TypeInto calls the focus is in Up. The click moves it to the box whose
            // Enter this row tests, before Return is pressed.
            case Trigger::EnterInPosition: QTest::mouseClick(Control(window, IDC_POSITION), Qt::LeftButton); break;
            case Trigger::EnterInTarget: QTest::mouseClick(Control(window, IDC_TARGET), Qt::LeftButton); break;
            case Trigger::EnterInUp: break;  // the focus is still there
            case Trigger::EnterInResult: QTest::mouseClick(Control(window, IDC_RESULT), Qt::LeftButton); break;
            case Trigger::ClickUpdate: ClickButton(window, IDC_UPDATE); break;
            }
            // Clicking Update has already asked for the Update, so only the Enter triggers press
            // Return, in whichever box holds the focus.
            if (c.trigger != Trigger::ClickUpdate) QTest::keyClick(window->focusWidget(), Qt::Key_Return);

            EXPECT_EQ(Text(window, IDC_POSITION), c.shownPosition);
            EXPECT_EQ(Text(window, IDC_TARGET), c.shownTarget);
            EXPECT_EQ(Text(window, IDC_UP), c.shownUp);
            EXPECT_EQ(Text(window, IDC_RESULT), c.result);
            QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
        });
    }
}

TEST(CalcWindow, CopyPutsExactlyTheResultBoxTextOnTheClipboardAndLeavesItSelected) {
    StartedDialog started;
    RunModal(started.dlg, [](QDialog* window) {
        TypeInto(window, IDC_POSITION, "0 5 0");
        TypeInto(window, IDC_UP, "0 0 -1");
        // The focus is in Up after the second TypeInto, so this Return updates the Result with
        // position 0 5 0 and up 0 0 -1.
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        // Typed but not updated: Copy takes what the Result box shows.
        TypeInto(window, IDC_POSITION, "9 9 9");

        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text first, so a Copy that put nothing on the clipboard fails the comparison
        // instead of passing on an earlier value.
        clipboard->setText("stale");
        ClickButton(window, IDC_COPY);

        const QString expected = "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }";
        EXPECT_EQ(clipboard->text(), expected);
        // Only the plain text format is offered, nothing besides.
        EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{"text/plain"});
        auto* result = qobject_cast<QPlainTextEdit*>(Control(window, IDC_RESULT));
        EXPECT_EQ(result->textCursor().selectedText(), expected);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(CalcWindow, AfterUpdateBoxesTooNarrowForTheirTextShowItsBeginning) {
    StartedDialog started;
    RunModal(started.dlg, [](QDialog* window) {
        // 1e45 makes each text far longer than its box once rewritten. Target is filled first, so
        // the focus ends in Position.
        TypeInto(window, IDC_TARGET, "5 1e45 0");
        TypeInto(window, IDC_POSITION, "1e45 1 2");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);  // in Position, which keeps the focus

        for (int id : {IDC_POSITION, IDC_TARGET}) {
            SCOPED_TRACE(id);
            auto* box = qobject_cast<QLineEdit*>(Control(window, id));
            ASSERT_NE(box, nullptr);
            // Guards the premise: if the text fitted, a caret at 0 would prove nothing about
            // scrolling.
            ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(box->text()), box->width()) << "not too long";
            // The caret at the start: the line edit scrolls to keep it in view.
            EXPECT_EQ(box->cursorPosition(), 0);
            EXPECT_FALSE(box->hasSelectedText());
        }
        EXPECT_EQ(window->focusWidget(), Control(window, IDC_POSITION));
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

// Whether any pixel of the box as drawn has the colour of a selection.
bool ShowsSelection(QWidget* box) {
    // The image is converted to RGB32, where every pixel reads as opaque 0xffRRGGBB, the same form
    // QColor::rgb() gives. Plain equality then works.
    const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Two colours count: the box's own active highlight and the application's inactive highlight
    // for the box's class. A selection drawn either way is found, and an empty grab has no pixels
    // and gives false.
    const QRgb active = box->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb inactive = QApplication::palette(box).color(QPalette::Inactive, QPalette::Highlight).rgb();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            if (p == active || p == inactive) return true;
        }
    }
    return false;
}

TEST(CalcWindow, ASelectionShowsOnlyWhileItsBoxHasTheFocus) {
    StartedDialog started;
    RunModal(started.dlg, [](QDialog* window) {
        QWidget* position = Control(window, IDC_POSITION);
        // At the start, Position holds the focus with all its text selected (see the first test).
        EXPECT_TRUE(ShowsSelection(position));  // focused, its text selected
        QTest::keyClick(position, Qt::Key_Tab);
        EXPECT_FALSE(ShowsSelection(position));
        EXPECT_TRUE(ShowsSelection(Control(window, IDC_TARGET)));

        // Copy selects the whole Result and takes the focus: the selection stays, unseen.
        auto* result = qobject_cast<QPlainTextEdit*>(Control(window, IDC_RESULT));
        // Clicking Copy moves the focus to the Copy button, so Result keeps its selection without
        // having the focus.
        ClickButton(window, IDC_COPY);
        EXPECT_EQ(window->focusWidget(), Control(window, IDC_COPY));
        EXPECT_EQ(result->textCursor().selectedText(), kInitialResult);
        EXPECT_FALSE(ShowsSelection(result));
        // Back through Exit, About, Help and Update to Result: the kept selection shows again.
        for (int i = 0; i < 5; ++i) QTest::keyClick(window->focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(window->focusWidget(), result);
        EXPECT_EQ(result->textCursor().selectedText(), kInitialResult);
        EXPECT_TRUE(ShowsSelection(result));
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

enum class Ending { ClickExit, PressEscape, CloseBox };

TEST(CalcWindow, ExitTakesTheBoxesIntoTheMembersEscapeAndCloseDoNot) {
    struct Case {
        Ending ending;
        // The value RunModal must return for this ending.
        INT_PTR code;
        // What m_strPosition must hold afterwards: the typed text only when Exit took the boxes
        // into the members, the default otherwise.
        const char* position;
    } const cases[] = {
        {Ending::ClickExit, IDOK, "7 8 9"},
        {Ending::PressEscape, IDCANCEL, "0 0 10"},
        {Ending::CloseBox, IDCANCEL, "0 0 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        StartedDialog started;
        const INT_PTR code = RunModal(started.dlg, [&](QDialog* window) {
            TypeInto(window, IDC_POSITION, "7 8 9");
            switch (c.ending) {
            case Ending::ClickExit: ClickButton(window, IDOK); break;
            case Ending::PressEscape: QTest::keyClick(window->focusWidget(), Qt::Key_Escape); break;
            case Ending::CloseBox: window->close(); break;
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(started.dlg.m_strPosition, c.position);
        // No Update ran, so the Result member keeps its initial text in every case.
        EXPECT_EQ(started.dlg.m_strResult, kInitialResult);
        // m_hWnd must be cleared once the modal run returns, whatever ended it.
        EXPECT_EQ(started.dlg.m_hWnd, nullptr) << "the window outlived DoModal";
    }
}

// value * numerator / denominator rounded to nearest, for the positive values of a layout.
int Scale(int value, int numerator, int denominator) { return (value * numerator + denominator / 2) / denominator; }

// Every character as wide as every other (fontconfig does not flag all monospace faces).
bool IsMonospace(const QFontMetrics& metrics) {
    // The width of '0' is the reference. Four characters whose shapes differ widely in
    // proportional faces are compared with it, and any mismatch returns false.
    const int width = metrics.horizontalAdvance(QLatin1Char('0'));
    for (QLatin1Char c : {QLatin1Char('i'), QLatin1Char('W'), QLatin1Char(' '), QLatin1Char('.')}) {
        if (metrics.horizontalAdvance(c) != width) return false;
    }
    return true;
}

TEST(CalcWindow, ControlsSitWhereTheTemplateSaysInTheDialogFontsUnits) {
    StartedDialog started;
    RunModal(started.dlg, [](QDialog* window) {
        const QFontMetrics metrics(window->font());
        const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The string holds 52 letters, so letters / 26 is twice the average letter width. Adding 1
        // before halving rounds it: 364 pixels give 14, then (14 + 1) / 2 = 7 pixels.
        const int unitX = (letters / 26 + 1) / 2;
        const int unitY = metrics.height();
        ASSERT_GT(unitX, 2);
        ASSERT_GT(unitY, 8);
        // One horizontal template unit is a quarter of unitX and one vertical unit an eighth of
        // unitY, each rounded by Scale. With unitX 7, an x of 248 gives (1736 + 2) / 4 = 434
        // pixels.
        auto toPixels = [&](int x, int y, int cx, int cy) {
            return QRect(Scale(x, unitX, 4), Scale(y, unitY, 8), Scale(cx, unitX, 4), Scale(cy, unitY, 8));
        };
        // The dialog's size must be the template's 248 by 124 units.
        EXPECT_EQ(window->size(), toPixels(0, 0, 248, 124).size());

        QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Direct children without a control id are dropped, so the remaining list lines up by
        // index with the template's controls.
        controls.removeIf([](QWidget* w) { return GetDlgCtrlID(w) == 0; });  // not a control: its menu
        // The counts are compared first, so the indexed loop below stays in range.
        ASSERT_EQ(controls.size(), static_cast<qsizetype>(kMainDialog.controls.size()));
        for (size_t i = 0; i < kMainDialog.controls.size(); ++i) {
            const DialogControl& t = kMainDialog.controls[i];
            SCOPED_TRACE(std::string("control ") + std::to_string(t.id) + " " + t.text);
            QRect expected = toPixels(t.x, t.y, t.cx, t.cy);
            if (t.id == IDC_COPY) expected.setSize(QSize(23, 22));                     // the COPYU bitmap
            if (std::string(t.text) == "#128") expected.setSize(QSize(32, 32));        // an icon's own size
            // Order matters as well as geometry: the i-th child must carry the i-th template id.
            EXPECT_EQ(GetDlgCtrlID(controls[static_cast<qsizetype>(i)]), t.id);
            EXPECT_EQ(controls[static_cast<qsizetype>(i)]->geometry(), expected);
        }

        // The four boxes: monospace, never smaller than the labels' text.
        for (int id : {IDC_POSITION, IDC_TARGET, IDC_UP, IDC_RESULT}) {
            SCOPED_TRACE(id);
            const QFontMetrics box(Control(window, id)->font());
            EXPECT_TRUE(IsMonospace(box));
            // At least 13 pixels at 96 dpi, scaled with the screen: at 120 dpi this is 13 * 120 /
            // 96 = 16.
            EXPECT_GE(box.height(), 13 * window->logicalDpiY() / 96);
            EXPECT_GE(box.height(), metrics.height());
        }
        // The Update button keeps a proportional font, which also shows that IsMonospace can tell
        // the two kinds apart.
        EXPECT_FALSE(IsMonospace(QFontMetrics(Control(window, IDC_UPDATE)->font())));
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST(CalcWindow, CopyButtonDrawsDownWhilePressedFocusedWhenFocusedElseUp) {
    // The three bitmaps are loaded from the resources in the same RGB32 form the grabs are turned
    // into, so whole images can be compared.
    const QImage up = QImage(":/res/copyu.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage down = QImage(":/res/copyd.bmp").convertToFormat(QImage::Format_RGB32);
    const QImage focused = QImage(":/res/copyf.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(up.isNull());
    // The states must draw differently, or the checks below could pass with any one image.
    ASSERT_NE(up, down);
    ASSERT_NE(up, focused);
    auto drawn = [](QWidget* button) { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); };

    StartedDialog started;
    RunModal(started.dlg, [&](QDialog* window) {
        QWidget* copy = Control(window, IDC_COPY);
        EXPECT_EQ(drawn(copy), up);
        // Held down without a release, the button must draw its pressed bitmap.
        QTest::mousePress(copy, Qt::LeftButton);
        EXPECT_EQ(drawn(copy), down);
        QTest::mouseRelease(copy, Qt::LeftButton);
        // Releasing over the button both clicks it and gives it the focus, which switches it to
        // the focused bitmap.
        EXPECT_EQ(window->focusWidget(), copy);
        EXPECT_EQ(drawn(copy), focused);
        // Tab moves the focus on, and the button goes back to the up bitmap.
        QTest::keyClick(copy, Qt::Key_Tab);
        EXPECT_EQ(drawn(copy), up);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

}  // namespace
