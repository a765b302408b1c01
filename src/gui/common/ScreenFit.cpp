/*
 * Keeps top-level windows within the usable part of a screen, both in size and in position. The
 * room is the available area less the window's frame, which is measured when known and estimated
 * from the style before that. Placing uses the window's current size, so a window is fitted first
 * and placed afterwards.
 */
#include "gui/common/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The frame's widths on the left and right, and its heights above and below.
QSize frameExtent(const QWidget& window)
{
    const QSize known = window.frameGeometry().size() - window.geometry().size();
    // isEmpty() holds as soon as either extent is zero, so the measured frame counts only when
    // both are positive.
    if (!known.isEmpty())
        return known;
    const QStyle* style = window.style();
    const int border = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return {border, border + style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window)};
}

QRect availableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QSize RoomOnScreen(const QWidget& window)
{
    const QRect area = availableArea(window);
    // Without a known area the room is Qt's largest widget size, which limits nothing.
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return area.size() - frameExtent(window);
}

void FitToScreen(QWidget& window, Qt::Orientations directions)
{
    QSize room = RoomOnScreen(window);
    if (!(directions & Qt::Horizontal))
        room.setWidth(QWIDGETSIZE_MAX);
    if (!(directions & Qt::Vertical))
        room.setHeight(QWIDGETSIZE_MAX);
    QSize wanted = window.size();
    if (const QLayout* layout = window.layout())
        wanted = wanted.expandedTo(layout->minimumSize());
    // The minimum is lowered first, because resize() never goes below it: a minimum of 800 by 900
    // in a room of 1000 by 700 becomes 800 by 700.
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(wanted.boundedTo(room));
}

void PlaceOnScreen(QWidget& window, const QPoint& centre)
{
    // The screen where the centre lies: a window that has not been shown yet may not know it.
    const QScreen* screen = QGuiApplication::screenAt(centre);
    const QRect area = screen ? screen->availableGeometry() : availableArea(window);
    const QSize frame = window.size() + frameExtent(window);
    QPoint topLeft = centre - QPoint(frame.width() / 2, frame.height() / 2);
    if (!area.isEmpty()) {
        // right() is the last pixel inside, hence the 1. In an area 1920 wide from 0, a frame 800
        // wide centred at 1800 would start at 1400 and is moved to 1120. The inner max keeps the
        // bounds in order for std::clamp, so a frame wider than the area starts at its left edge.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - frame.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
    window.move(topLeft);
}
