#include "platform/dialog_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolTip>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/caption_bar.h"
#include "platform/control_id.h"
#include "platform/font_substitutes.h"
#include "desktop/maximize_guard.h"
#include "platform/menu.h"
#include "platform/win_app.h"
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

// An edit box shows its selection only while it has the focus, unless it asks to keep it
// shown; the selection itself stays for when the focus comes back. A text box paints the
// selection of an unfocused box in the inactive colours, so those become the plain ones.
// (A line edit drops its selection when it loses the focus, and gets all of it back on Tab.)
void HideSelectionWithoutFocus(QPlainTextEdit* edit) {
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Inactive, QPalette::Base));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Inactive, QPalette::Text));
    edit->setPalette(palette);
}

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
    if (!(c.style & ES_NOHIDESEL)) HideSelectionWithoutFocus(edit);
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

// A one-line label whose text is a few pixels wider than its rectangle would lose its last
// word to a second line nobody sees: templates are laid out for a face with narrower letters
// than this system's. Such a label grows to its text instead, as far as the dialog's edge.
void FitOneLine(QLabel* label, QRect& rect, int dialogWidth) {
    const QFontMetrics metrics(label->font());
    if (rect.height() >= 2 * metrics.height()) return;
    const int needed = metrics.horizontalAdvance(label->text()) + 1;
    if (needed <= rect.width()) return;
    label->setWordWrap(false);
    const int grown = std::min(needed, dialogWidth - rect.x());
    if (label->alignment() & Qt::AlignHCenter) {
        const int left = std::max(0, rect.center().x() - grown / 2);
        rect.setLeft(left);
    }
    rect.setWidth(std::max(rect.width(), std::min(needed, dialogWidth - rect.x())));
}

}  // namespace

DialogWindow::DialogWindow(CWnd* owner, const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, FlagsFor(dialogTemplate.style)), m_owner(owner), m_template(dialogTemplate) {
    setWindowTitle(QString::fromLocal8Bit(dialogTemplate.caption ? dialogTemplate.caption : ""));
    setFont(DialogFont(dialogTemplate));
    m_units = BaseUnitsOf(font());
    const QRect client = MapDialogRect(m_units, dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy);
    m_clientWidth = client.width();
    QSize size = client.size();
    if (DrawsOwnCaptions() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        (dialogTemplate.style & WS_CAPTION) == WS_CAPTION) {
        const int frame = CaptionBar::kFrame;
        m_caption = new CaptionBar(
            this, dialogTemplate.style, [this](UINT command) { m_owner->WindowProc(WM_SYSCOMMAND, command, 0); },
            [this](const QPoint& at) { OpenSystemMenu(at); });
        m_caption->setGeometry(frame, frame, client.width(), CaptionBar::HeightFor(this));
        // The controls keep their template places, counted from below the caption.
        m_clientOrigin = QPoint(frame, frame + m_caption->height());
        size += QSize(2 * frame, m_clientOrigin.y() + frame);
    }
    if (dialogTemplate.style & WS_THICKFRAME) {
        resize(size);
    } else {
        setFixedSize(size);
    }
    if (!(dialogTemplate.style & WS_MAXIMIZEBOX)) GuardAgainstMaximize(this);

    // F1 is the standard Help command, for the dialog first and then for the application.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { SendHelpCommand(); });

    if (dialogTemplate.style & WS_SYSMENU) {
        m_systemMenu = std::make_unique<CMenu>();
        m_systemMenu->m_hMenu = new QMenu(this);
        m_systemMenu->m_hMenu->setObjectName("systemMenu");
        // As on the original platform, a chosen command arrives once the menu has closed.
        connect(m_systemMenu->m_hMenu, &QMenu::triggered, this, [this](QAction* action) {
            const auto id = static_cast<WPARAM>(action->data().toULongLong());
            QMetaObject::invokeMethod(this, [this, id] { m_owner->WindowProc(WM_SYSCOMMAND, id, 0); }, Qt::QueuedConnection);
        });
        ResetSystemMenu();
        connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this), &QShortcut::activated, this,
                [this] { OpenSystemMenu(mapToGlobal(m_clientOrigin)); });
    }
}

void DialogWindow::ResetSystemMenu() {
    if (!m_systemMenu) return;
    m_systemMenu->m_hMenu->clear();
    const DWORD style = m_template.style;
    if ((style & WS_CAPTION) == WS_CAPTION) m_systemMenu->AppendMenuA(MF_STRING, SC_MOVE, "&Move");
    if (style & WS_THICKFRAME) m_systemMenu->AppendMenuA(MF_STRING, SC_SIZE, "&Size");
    if (style & WS_MINIMIZEBOX) m_systemMenu->AppendMenuA(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    if (style & WS_MAXIMIZEBOX) m_systemMenu->AppendMenuA(MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    if (!m_systemMenu->m_hMenu->isEmpty()) m_systemMenu->AppendMenuA(MF_SEPARATOR);
    m_systemMenu->AppendMenuA(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

void DialogWindow::OpenSystemMenu(const QPoint& globalPos) {
    if (m_systemMenu) m_systemMenu->m_hMenu->popup(globalPos);
}

bool DialogWindow::event(QEvent* event) {
    // A control without a tip of its own passes the request on to its dialog.
    if (event->type() == QEvent::ToolTip && m_toolTips) {
        AskForToolTip(static_cast<QHelpEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void DialogWindow::AskForToolTip(QHelpEvent* event) {
    QWidget* tool = childAt(event->pos());
    while (tool != nullptr && tool->parentWidget() != this) tool = tool->parentWidget();
    if (tool == nullptr) {
        QToolTip::hideText();
        return;
    }
    TOOLTIPTEXT tip{};
    tip.hdr.hwndFrom = nullptr;  // the tip's own window does not exist until it shows
    tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(tool);
    tip.hdr.code = TTN_NEEDTEXT;
    tip.uFlags = TTF_IDISHWND;
    tip.lpszText = tip.szText;
    LRESULT result = 0;
    // The tip control's own identifier is 0.
    const BOOL handled = m_owner->OnWndMsg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), &result);
    if (handled && tip.lpszText != nullptr && !IS_INTRESOURCE(tip.lpszText) && tip.lpszText[0] != '\0') {
        QToolTip::showText(event->globalPos(), QString::fromLocal8Bit(tip.lpszText), tool, tool->rect());
    } else {
        QToolTip::hideText();
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_caption) m_caption->resize(width() - 2 * CaptionBar::kFrame, m_caption->height());
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!m_caption) return;
    // Nothing else marks the window's edge on a desktop of the same colour.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Only the dialog's background: controls keep their own menus, or none.
    if (childAt(event->pos()) == nullptr && m_systemMenu) {
        // The mouse opens it when the right button comes up (below). Opened on the press, the
        // release lands on the menu and, where the menu had to open over the pointer (near a
        // screen's edge), chooses an entry the user never pointed at.
        if (event->reason() != QContextMenuEvent::Mouse) OpenSystemMenu(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

void DialogWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && childAt(event->position().toPoint()) == nullptr && m_systemMenu) {
        OpenSystemMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box is the system menu's Close; what it does is the dialog's to say.
    event->ignore();
    m_owner->WindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::SendHelpCommand() {
    const WPARAM help = MAKEWPARAM(static_cast<WORD>(ID_HELP), BN_CLICKED);
    if (m_owner->OnWndMsg(WM_COMMAND, help, 0, nullptr)) return;
    if (CWinApp* app = AfxGetApp()) app->OnWndMsg(WM_COMMAND, help, 0, nullptr);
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
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
        FitOneLine(label, rect, m_clientWidth);
    }
    widget->setGeometry(rect.translated(m_clientOrigin));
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
