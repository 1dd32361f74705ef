#include "platform/owner_draw_button.h"

#include <QPainter>

#include "platform/resource_module.h"

void OwnerDrawButton::SetStateBitmaps(const StateBitmaps& normal, const StateBitmaps& doubled) {
    m_normal = normal;
    m_doubled = doubled;
    // The doubled drawings cover twice the device pixels of the same logical size.
    for (QPixmap* pixmap : {&m_doubled.up, &m_doubled.down, &m_doubled.focused, &m_doubled.disabled}) {
        if (!pixmap->isNull()) pixmap->setDevicePixelRatio(2.0);
    }
    update();
}

const QPixmap& OwnerDrawButton::CurrentBitmap() const {
    QPixmap StateBitmaps::*state = &StateBitmaps::up;
    if (!isEnabled()) {
        if (!m_normal.disabled.isNull()) state = &StateBitmaps::disabled;
    } else if (isDown() && !m_normal.down.isNull()) {
        state = &StateBitmaps::down;
    } else if (hasFocus() && !m_normal.focused.isNull()) {
        state = &StateBitmaps::focused;
    }
    const QPixmap& doubled = m_doubled.*state;
    if (!doubled.isNull() && WantsDoubleSizeImages(devicePixelRatioF())) return doubled;
    return m_normal.*state;
}

void OwnerDrawButton::paintEvent(QPaintEvent*) {
    const QPixmap& bitmap = CurrentBitmap();
    if (bitmap.isNull()) return;
    QPainter painter(this);
    // At 100% and 200% copied pixel for pixel, as the artwork is drawn for those sizes; any
    // other ratio scales the doubled drawing down, which should be smooth.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, devicePixelRatioF() != bitmap.devicePixelRatio());
    painter.drawPixmap(QPoint(0, 0), bitmap);
}
