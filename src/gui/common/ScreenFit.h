#pragma once

#include <Qt>

class QPoint;
class QSize;
class QWidget;

// What a top-level window may take of its screen: the screen's available area (without the
// desktop's panels) less the frame that the window system draws around the window. Until the
// window is shown the frame is not known; a title bar and borders of the style's size stand in.
QSize RoomOnScreen(const QWidget& window);

// Makes a top-level window at least as large as its layout asks, but never larger than its room
// on the screen in the directions given: where the layout asks for more, the window takes the
// room and its content scrolls or shrinks within it.
void FitToScreen(QWidget& window, Qt::Orientations directions = Qt::Horizontal | Qt::Vertical);

// Moves a top-level window so that its centre comes to `centre`, as far as its frame stays
// inside the available area of the screen where `centre` lies.
void PlaceOnScreen(QWidget& window, const QPoint& centre);
