#include "platform/dialog_window.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/control_id.h"
#include "platform/font_substitutes.h"
#include "platform/owner_draw_button.h"
#include "platform/resource_module.h"
#include "platform/win_messages.h"
#include "platform/win_styles.h"
#include "platform/wnd.h"

namespace {

// The platform's icon size, which an SS_ICON static takes whatever its template says.
constexpr int kIconSize = 32;

// A multi-line edit box: Enter and Tab belong to the dialog (the default button, the next
// control), as in a dialog's edit box that does not ask for them.
class MultiLineEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

Qt::WindowFlags FlagsFor(DWORD style) {
    // A window that can be minimized is a main window to the window manager; other dialogs
    // are dialogs, which window managers do not minimize.
    Qt::WindowFlags flags = (style & WS_MINIMIZEBOX) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

QFont DialogFont(const DialogTemplate& t) {
    if (!(t.style & DS_SETFONT) || t.fontFace == nullptr) return QFont();
    QFont font = SubstituteFont(t.fontFace, false);
    font.setPointSize(t.pointSize);
    if (t.weight > 0) font.setWeight(static_cast<QFont::Weight>(t.weight));
    font.setItalic(t.italic);
    return font;
}

bool IsClass(const DialogControl& c, const char* name) { return strcasecmp(c.className, name) == 0; }

QWidget* CreateEdit(const DialogControl& c, QWidget* parent) {
    const bool readOnly = c.style & ES_READONLY;
    const bool framed = (c.style & WS_BORDER) || (c.exStyle & WS_EX_STATICEDGE);
    if (!(c.style & ES_MULTILINE)) {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(readOnly);
        edit->setFrame(framed);
        return edit;
    }
    auto* edit = new MultiLineEdit(parent);
    edit->setReadOnly(readOnly);
    if (readOnly) edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode((c.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (c.exStyle & WS_EX_STATICEDGE) {
        edit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        edit->setLineWidth(1);
    } else if (c.style & WS_BORDER) {
        edit->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        edit->setFrameStyle(QFrame::NoFrame);
    }
    edit->document()->setDocumentMargin(2);
    return edit;
}

QWidget* CreateStatic(const DialogControl& c, QWidget* parent) {
    auto* label = new QLabel(parent);
    if ((c.style & SS_TYPEMASK) == SS_ICON) {
        const char* name = c.text ? c.text : "";
        const LPCSTR icon = name[0] == '#' ? MAKEINTRESOURCEA(std::atoi(name + 1)) : name;
        if (HICON loaded = LoadIconA(AfxGetResourceHandle(), icon)) label->setPixmap(loaded->pixmap(kIconSize, kIconSize));
        return label;
    }
    label->setText(QString::fromLocal8Bit(c.text ? c.text : ""));
    label->setWordWrap(true);
    Qt::Alignment alignment = (c.style & SS_TYPEMASK) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= (c.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(alignment);
    return label;
}

}  // namespace

DialogWindow::DialogWindow(CWnd* owner, const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, FlagsFor(dialogTemplate.style)), m_owner(owner), m_template(dialogTemplate) {
    setWindowTitle(QString::fromLocal8Bit(dialogTemplate.caption ? dialogTemplate.caption : ""));
    setFont(DialogFont(dialogTemplate));
    m_units = BaseUnitsOf(font());
    const QRect client = MapDialogRect(m_units, dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy);
    if (dialogTemplate.style & WS_THICKFRAME) {
        resize(client.size());
    } else {
        setFixedSize(client.size());
    }
}

void DialogWindow::CreateControls() {
    for (const DialogControl& control : m_template.controls) CreateControl(control);
}

QWidget* DialogWindow::CreateControl(const DialogControl& c) {
    QWidget* widget = nullptr;
    if (IsClass(c, "Edit")) {
        widget = CreateEdit(c, this);
    } else if (IsClass(c, "Button")) {
        const DWORD type = c.style & BS_TYPEMASK;
        const QString text = QString::fromLocal8Bit(c.text ? c.text : "");
        QPushButton* button = type == BS_OWNERDRAW ? new OwnerDrawButton(text, this) : new QPushButton(text, this);
        // Enter clicks the focused push button, else the default one; an owner-drawn button
        // never becomes the default.
        button->setAutoDefault(type != BS_OWNERDRAW);
        button->setDefault(type == BS_DEFPUSHBUTTON);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id, button] { SendCommand(id, button); });
        widget = button;
    } else if (IsClass(c, "Static")) {
        widget = CreateStatic(c, this);
    } else {
        return nullptr;
    }

    SetControlId(widget, c.id);
    QRect rect = MapDialogRect(m_units, c.x, c.y, c.cx, c.cy);
    if (IsClass(c, "Static") && (c.style & SS_TYPEMASK) == SS_ICON) rect.setSize(QSize(kIconSize, kIconSize));
    widget->setGeometry(rect);
    if (widget->focusPolicy() != Qt::NoFocus) {
        widget->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    widget->setEnabled(!(c.style & WS_DISABLED));
    widget->setVisible(c.style & WS_VISIBLE);
    return widget;
}

void DialogWindow::FocusFirstTabStop() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() != Qt::StrongFocus || !child->isEnabled() || child->isHidden()) continue;
        child->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(child)) edit->selectAll();
        return;
    }
}

void DialogWindow::SendCommand(int id, QWidget* control) {
    m_owner->WindowProc(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void DialogWindow::reject() { SendCommand(IDCANCEL, nullptr); }
