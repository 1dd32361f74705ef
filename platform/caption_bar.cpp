#include "platform/caption_bar.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "platform/win_messages.h"
#include "platform/win_styles.h"

namespace {

bool g_drawOwnCaptions = false;

constexpr int kIconSize = 16;
constexpr int kPadding = 4;

}  // namespace

void SetDrawOwnCaptions(bool draw) { g_drawOwnCaptions = draw; }
bool DrawsOwnCaptions() { return g_drawOwnCaptions; }

void ChooseCaptions(WaylandFrames frames) {
    if (frames != WaylandFrames::kLeftToClients) return;
    // Only Qt's Wayland plugin reads this; under X11 it changes nothing.
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
    SetDrawOwnCaptions(true);
}

CaptionBar::CaptionBar(QWidget* window, DWORD style, std::function<void(UINT)> sysCommand,
                       std::function<void(const QPoint&)> openMenu)
    : QWidget(window), m_style(style), m_sysCommand(std::move(sysCommand)), m_openMenu(std::move(openMenu)) {
    setObjectName("captionBar");
    // The caption never takes the keyboard focus: the dialog's tab order stays its controls'.
    setFocusPolicy(Qt::NoFocus);
    if (style & WS_SYSMENU) {
        AddBox(QStyle::SP_TitleBarCloseButton, SC_CLOSE, "closeBox");
        if (style & WS_MAXIMIZEBOX) AddBox(QStyle::SP_TitleBarMaxButton, SC_MAXIMIZE, "maximizeBox");
        if (style & WS_MINIMIZEBOX) AddBox(QStyle::SP_TitleBarMinButton, SC_MINIMIZE, "minimizeBox");
    }
    window->installEventFilter(this);
}

int CaptionBar::HeightFor(const QWidget* window) {
    return std::max(window->fontMetrics().height(), kIconSize) + 2 * kPadding + 2;
}

QToolButton* CaptionBar::AddBox(QStyle::StandardPixmap pixmap, UINT command, const char* name) {
    auto* box = new QToolButton(this);
    box->setObjectName(name);
    box->setIcon(style()->standardIcon(pixmap, nullptr, this));
    box->setAutoRaise(true);
    box->setFocusPolicy(Qt::NoFocus);
    // Queued, as the system menu's commands: the window may end in answer.
    connect(box, &QToolButton::clicked, this, [this, command] {
        QMetaObject::invokeMethod(this, [this, command] { m_sysCommand(command); }, Qt::QueuedConnection);
    });
    m_boxes.push_back(box);
    return box;
}

// A window without an icon (a dialog, mostly) starts its title at the left edge.
QRect CaptionBar::IconRect() const {
    const int side = window()->windowIcon().isNull() ? 0 : kIconSize;
    return {kPadding, (height() - kIconSize) / 2, side, kIconSize};
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ActivationChange: update(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CaptionBar::resizeEvent(QResizeEvent*) {
    const int side = height() - 2;
    int right = width() - 1;
    for (QToolButton* box : m_boxes) {
        right -= side;
        box->setGeometry(right, 1, side, side);
    }
}

void CaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QWidget* window = this->window();
    const bool active = window->isActiveWindow();
    const QIcon icon = window->windowIcon();
    if (!icon.isNull()) icon.paint(&painter, IconRect());
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const int left = IconRect().right() + 1 + kPadding;
    const int right = m_boxes.empty() ? width() - kPadding : m_boxes.back()->x() - kPadding;
    const QRect text(left, 0, std::max(0, right - left), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(window->windowTitle(), Qt::ElideRight, text.width()));
    // The line between the caption and the dialog's client area.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    const bool onIcon = IconRect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onIcon && (m_style & WS_SYSMENU)) {
        m_openMenu(mapToGlobal(QPoint(0, height())));
    } else if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The compositor moves the window from here, as it would by its own title bar.
        window()->windowHandle()->startSystemMove();
    }
    event->accept();
}

void CaptionBar::contextMenuEvent(QContextMenuEvent* event) {
    m_openMenu(event->globalPos());
    event->accept();
}

void CaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Without a maximize box a double click on the caption does nothing.
    if (event->button() == Qt::LeftButton && (m_style & WS_MAXIMIZEBOX)) m_sysCommand(SC_MAXIMIZE);
    event->accept();
}
