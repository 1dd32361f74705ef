/*
 * Carries out the handle-based dialog calls on Qt widgets, using a handle as a QWidget pointer and
 * keeping a control's identifier in a widget property. GetDlgItem searches a dialog's children by
 * that property. SendMessageA handles a few messages on the widget directly. The edit messages go
 * through helpers that act on a QLineEdit or a QPlainTextEdit and do nothing on any other widget.
 * A null handle returns at once.
 */
#include "platform/window_functions.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "platform/control_id.h"
#include "platform/win_messages.h"

// Only direct children are searched, so a control nested inside another widget is not found; the
// first match wins. An unmarked widget reads as 0, so identifier 0 finds the first child without
// one.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (hDlg == nullptr) return nullptr;
    for (QWidget* child : hDlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == nIDDlgItem) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    if (hWnd == nullptr) return 0;
    const QVariant id = hWnd->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

namespace {

// A negative start clears the selection. An end that is negative or past the text means the text's
// end, so on "hello" start 0 and end -1 selects all five characters.
void SetSelection(HWND edit, int start, int end) {
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        const int length = static_cast<int>(line->text().size());
        if (start < 0) {
            line->deselect();
            return;
        }
        if (end < 0 || end > length) end = length;
        line->setSelection(start, end - start);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(edit)) {
        QTextCursor cursor = box->textCursor();
        if (start < 0) {
            cursor.clearSelection();
        } else {
            // The length is the cursor position at the document's end. Start and end are clamped
            // to it, then the anchor goes at start and the cursor at end.
            cursor.movePosition(QTextCursor::End);
            const int length = cursor.position();
            if (end < 0 || end > length) end = length;
            cursor.setPosition(std::min(start, length));
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
        box->setTextCursor(cursor);
    }
}

void ScrollCaret(HWND edit) {
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->setCursorPosition(line->cursorPosition());
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(edit)) {
        box->ensureCursorVisible();
    }
}

// The edit control's selection as plain text: no formatting travels with it.
void CopySelection(HWND edit) {
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        text = line->selectedText();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(edit)) {
        text = box->textCursor().selectedText();
        // QTextCursor separates lines with paragraph separators, which become newlines on the
        // clipboard.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    } else {
        return;
    }
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

}  // namespace

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == nullptr) return 0;
    switch (Msg) {
    case WM_SETFONT: {
        const auto* font = reinterpret_cast<HFONT>(wParam);
        // A null font puts back the default QFont.
        hWnd->setFont(font ? *font : QFont());
        if (lParam) hWnd->update();
        return 0;
    }
    case WM_SETICON: {
        const auto* icon = reinterpret_cast<HICON>(lParam);
        // The window manager takes every size of one icon; the big one carries them all.
        if (wParam == ICON_BIG || hWnd->windowIcon().isNull()) hWnd->setWindowIcon(icon ? *icon : QIcon());
        // The first big icon is the program's too: the dialogs it owns, given none of their own,
        // show it in their frames instead of the window manager's generic one.
        if (wParam == ICON_BIG && icon != nullptr && QGuiApplication::windowIcon().isNull()) {
            QGuiApplication::setWindowIcon(*icon);
        }
        return 0;
    }
    case EM_SETSEL:
        // wParam passes through a signed pointer-sized integer so that a start of -1 arrives as
        // -1, not as a large positive number.
        SetSelection(hWnd, static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
        return 0;
    case EM_SCROLLCARET:
        ScrollCaret(hWnd);
        return 0;
    case WM_COPY:
        CopySelection(hWnd);
        return 0;
    default:
        return 0;
    }
}
