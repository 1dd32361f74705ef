// A window's own caption, for a Wayland compositor that leaves the frame to its clients: icon,
// title, only the boxes the window's styles ask for, and the caption's mouse actions.
#pragma once

#include <QStyle>
#include <QWidget>
#include <functional>
#include <vector>

#include "desktop/wayland_frames.h"
#include "platform/win_types.h"

class QToolButton;

// Whether dialogs draw their own caption: set once at start-up, before the first window, when
// the compositor draws no frames and Qt has been told to draw none either.
void SetDrawOwnCaptions(bool draw);
bool DrawsOwnCaptions();
// Decides from what the compositor offers, before Qt starts: where frames are left to the
// clients, Qt's own title bar (which would offer every box on every window) is turned off and
// the dialogs draw their own caption.
void ChooseCaptions(WaylandFrames frames);

class CaptionBar : public QWidget {
public:
    // sysCommand carries a box's SC_ command to the window, openMenu opens its system menu at
    // a point of the screen.
    CaptionBar(QWidget* window, DWORD style, std::function<void(UINT)> sysCommand,
               std::function<void(const QPoint&)> openMenu);

    // The caption's height for the window's font.
    static int HeightFor(const QWidget* window);
    // The frame drawn around a window with its own caption.
    static constexpr int kFrame = 1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QToolButton* AddBox(QStyle::StandardPixmap pixmap, UINT command, const char* name);
    QRect IconRect() const;

    DWORD m_style;
    std::function<void(UINT)> m_sysCommand;
    std::function<void(const QPoint&)> m_openMenu;
    // Right to left: close, maximize, minimize.
    std::vector<QToolButton*> m_boxes;
};
