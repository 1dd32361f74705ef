#include "platform/owner_draw_button.h"

#include <QPainter>

void OwnerDrawButton::SetStateBitmaps(const QPixmap& up, const QPixmap& down, const QPixmap& focused,
                                      const QPixmap& disabled) {
    m_up = up;
    m_down = down;
    m_focused = focused;
    m_disabled = disabled;
    update();
}

const QPixmap& OwnerDrawButton::CurrentBitmap() const {
    if (!isEnabled()) return m_disabled.isNull() ? m_up : m_disabled;
    if (isDown() && !m_down.isNull()) return m_down;
    if (hasFocus() && !m_focused.isNull()) return m_focused;
    return m_up;
}

void OwnerDrawButton::paintEvent(QPaintEvent*) {
    const QPixmap& bitmap = CurrentBitmap();
    if (bitmap.isNull()) return;
    QPainter painter(this);
    // Copied pixel for pixel: the artwork is drawn for this size.
    painter.drawPixmap(QPoint(0, 0), bitmap);
}
