// The Qt button behind a BS_OWNERDRAW button: it shows no caption of its own and draws
// whichever state bitmap it has been given.
#pragma once

#include <QPixmap>
#include <QPushButton>

class OwnerDrawButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // One bitmap per state; up is needed to draw anything, down, focused and disabled may be null.
    struct StateBitmaps {
        QPixmap up, down, focused, disabled;
    };

    // The 100% bitmaps, and the same drawn at twice the size (any of them may be null), which
    // a screen with a device-pixel ratio above 1 gets instead.
    void SetStateBitmaps(const StateBitmaps& normal, const StateBitmaps& doubled = {});

    // The bitmap for the current state: disabled (when there is one) or up while disabled,
    // else down while pressed, focused while it has the focus, up otherwise; drawn at twice
    // the size when the screen asks for it and there is such a drawing of that state.
    const QPixmap& CurrentBitmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StateBitmaps m_normal, m_doubled;
};
