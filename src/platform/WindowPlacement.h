#pragma once
// Where a window opens so that all of it can be seen and reached.

#include <QRect>
#include <QSize>

// frame: the window's outer rectangle (title bar and borders included) where it would open;
// available: the screen's area for windows (without panels and docks). A window that fits stays where
// it is; otherwise it moves the least way to lie inside. One larger than the area is made as small as
// the area, though never below minimum (the frame's share included), and then keeps its top-left
// corner inside, where the title bar is.
QRect PlaceInside(const QRect& frame, const QRect& available, const QSize& minimum = {});
