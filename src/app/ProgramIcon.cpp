/*
 * Paints one picture, a shield with a wing on it, once for each icon size and gathers the results
 * in a single QIcon. The outlines are given as fractions of the size, so the same numbers serve
 * 16, 32 and 48 pixels.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A kestrel's wing over a dark red shield: a simple shape that still reads at 16 pixels.
QPixmap Draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath shield;
    shield.moveTo(s * 0.08, s * 0.06);
    shield.lineTo(s * 0.92, s * 0.06);
    shield.lineTo(s * 0.92, s * 0.52);
    shield.quadTo(s * 0.90, s * 0.84, s * 0.50, s * 0.97);
    shield.quadTo(s * 0.10, s * 0.84, s * 0.08, s * 0.52);
    shield.closeSubpath();
    // The outline grows with the picture but never gets thinner than a pixel: size 48 gives 2.0,
    // while size 16 would give 0.67 and is raised to 1.0.
    p.setPen(QPen(QColor(40, 0, 0), qMax(1.0, s / 24)));
    p.setBrush(QColor(150, 20, 20));
    p.drawPath(shield);
    QPainterPath wing;
    wing.moveTo(s * 0.20, s * 0.30);
    wing.quadTo(s * 0.55, s * 0.18, s * 0.82, s * 0.26);
    wing.quadTo(s * 0.60, s * 0.36, s * 0.52, s * 0.74);
    wing.quadTo(s * 0.44, s * 0.44, s * 0.20, s * 0.30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 200, 80));
    p.drawPath(wing);
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(Draw(size));
    return icon;
}
