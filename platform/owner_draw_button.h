// The Qt button behind a BS_OWNERDRAW button: it shows no caption of its own and draws
// whichever state bitmap it has been given.
#pragma once

#include <QPixmap>
#include <QPushButton>

class OwnerDrawButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // up is needed to draw anything; down, focused and disabled may be null.
    void SetStateBitmaps(const QPixmap& up, const QPixmap& down, const QPixmap& focused, const QPixmap& disabled);

    // The bitmap for the current state: disabled (when there is one) or up while disabled,
    // else down while pressed, focused while it has the focus, up otherwise.
    const QPixmap& CurrentBitmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_up, m_down, m_focused, m_disabled;
};
