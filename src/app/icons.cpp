/*
 * Draws the program's icon and the close button's glyph in code, the first from shapes on a 32 by
 * 32 grid, the second pixel by pixel from CloseGlyphPixel.
 */
#include "app/icons.h"

#include <QPainter>
#include <QImage>

#include "window/look.h"

namespace ponzo {
namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes below are in grid units: at size 16 the scale is 0.5, so a disc of radius 5 gets 2.5
    // pixels.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 4, 4);
    p.setBrush(Qt::black);
    const QPointF corners[3] = {{16, 6}, {6, 25}, {26, 25}};
    for (const QPointF& c : corners) p.drawEllipse(c, 5, 5);
    p.setBrush(QColor(192, 192, 192));
    // Drawn after the discs and in the plate's grey, the triangle cuts the notch out of each.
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
    QImage glyph(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const auto ink = CloseGlyphPixel(x, y);
            // A pixel without ink gets alpha 0, so the button shows through.
            glyph.setPixel(x, y, ink ? qRgb(ink->red, ink->green, ink->blue) : qRgba(0, 0, 0, 0));
        }
    return QPixmap::fromImage(glyph);
}

}  // namespace ponzo
