#include "platform/WindowPlacement.h"

#include <algorithm>

QRect PlaceInside(const QRect& frame, const QRect& available, const QSize& minimum)
{
    if (available.isEmpty() || available.contains(frame)) return frame;
    QRect placed = frame;
    placed.setWidth(std::max(std::min(frame.width(), available.width()), minimum.width()));
    placed.setHeight(std::max(std::min(frame.height(), available.height()), minimum.height()));
    // Right and bottom edges first, so that when the window is still too big the top-left corner wins.
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed;
}
