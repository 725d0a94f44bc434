#pragma once
// Where a window opens so that all of it can be seen and reached.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// frame: the window's outer rectangle (title bar and borders included) where it would open;
// available: the screen's area for windows (without panels and docks). A window that fits stays where
// it is; otherwise it moves the least way to lie inside. One larger than the area is made as small as
// the area, though never below minimum (the frame's share included), and then keeps its top-left
// corner inside, where the title bar is.
QRect PlaceInside(const QRect& frame, const QRect& available, const QSize& minimum = {});

// The same frame centred on the area, then kept inside as PlaceInside keeps it.
QRect CentreInside(const QRect& frame, const QRect& available, const QSize& minimum = {});

// A size or position asked for from outside (the settings' window locks) as the window may take it:
// the whole frame within the area for windows of the screen it would be on. A stored width of
// 30,000 pixels would otherwise be drawn, and take gigabytes of memory and seconds of each repaint.
QSize SizeOnScreen(const QWidget& window, const QSize& wanted);
QPoint PositionOnScreen(const QWidget& window, const QPoint& wanted);
