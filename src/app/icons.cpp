/*
 * Paints the program icon and the close button's picture in code on transparent pixmaps, so a
 * QApplication must exist before either is asked for.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPolygon>

namespace ponzo {
namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below sit on a 32-unit grid; at size 16 the factor is 0.5 and the 1.6 pen 0.8
    // pixels wide.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 4, 4);
    p.setBrush(Qt::black);
    const QPointF corners[3] = {{16, 6}, {6, 25}, {26, 25}};
    for (const QPointF& c : corners) p.drawEllipse(c, 5, 5);
    p.setBrush(QColor(192, 192, 192));
    // Drawn after the discs in the background's grey, the triangle shows only by the wedges it
    // cuts from them.
    p.drawPolygon(corners, 3);
    p.setPen(QPen(QColor(0, 0, 160), 1.6));
    p.drawLine(QPointF(9, 14), QPointF(23, 14));
    p.drawLine(QPointF(9, 21), QPointF(23, 21));
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}

QPixmap CloseGlyph() {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Door frame and the open door leaf.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(4, 5, 9, 12);
    p.setBrush(QColor(128, 64, 0));
    // Covers the frame's left part, leaving grey opening at the right.
    p.drawPolygon(QPolygon({QPoint(4, 5), QPoint(9, 7), QPoint(9, 17), QPoint(4, 17)}));
    // The green lamp above the door.
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(6, 0, 4, 4);
    return pixmap;
}

}  // namespace ponzo
