#include "app/image_view.h"

#include <QImage>
#include <QPainter>

namespace ponzo {

ImageView::ImageView(const Raster& raster, QWidget* parent) : QWidget(parent), raster_(raster) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent*) {
    // The raster's own bytes, wrapped afresh at every paint and never copied: a copy
    // would be one more picture's worth of memory to fault in at start-up, and one
    // kept between paints could go stale.
    QImage image(raster_.Bits(), Raster::kWidth, Raster::kHeight, static_cast<qsizetype>(Raster::kRowBytes),
                 QImage::Format_BGR888);
    // Logical to physical pixels: with the screen's ratio on the image, Qt draws it
    // 1:1 in device pixels instead of scaling (and smoothing) it.
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // On a scaled display the raster covers only part of the view.
    const QSizeF drawn = image.deviceIndependentSize();
    if (drawn.width() < width() || drawn.height() < height()) painter.fillRect(rect(), palette().window());
    painter.drawImage(QPointF(0, 0), image);
}

}  // namespace ponzo
