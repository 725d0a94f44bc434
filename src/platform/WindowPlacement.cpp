#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Far beyond any desktop, and small enough that a rectangle built from it cannot overflow.
constexpr int kFarthest = 1 << 20;

QPoint Bounded(const QPoint& p)
{
    return {std::clamp(p.x(), -kFarthest, kFarthest), std::clamp(p.y(), -kFarthest, kFarthest)};
}

QSize Bounded(const QSize& s)
{
    return {std::clamp(s.width(), 0, kFarthest), std::clamp(s.height(), 0, kFarthest)};
}

// The area for windows of the screen under the frame's centre, else of the window's own screen.
QRect AreaFor(const QWidget& window, const QRect& frame)
{
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = window.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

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

QRect CentreInside(const QRect& frame, const QRect& available, const QSize& minimum)
{
    if (available.isEmpty()) return frame;
    QRect centred = frame;
    centred.moveCenter(available.center());
    return PlaceInside(centred, available, minimum);
}

QSize SizeOnScreen(const QWidget& window, const QSize& wanted)
{
    const QSize border = window.frameGeometry().size() - window.size();
    const QSize size = Bounded(wanted);
    const QRect area = AreaFor(window, QRect(Bounded(window.pos()), size + border));
    if (area.isEmpty()) return size;
    return size.boundedTo(area.size() - border);
}

QPoint PositionOnScreen(const QWidget& window, const QPoint& wanted)
{
    const QRect frame(Bounded(wanted), window.frameGeometry().size());
    return PlaceInside(frame, AreaFor(window, frame)).topLeft();
}
