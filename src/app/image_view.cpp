#include "app/image_view.h"

#include <QImage>
#include <QPainter>

namespace ponzo {

ImageView::ImageView(const Raster& raster, QWidget* parent) : QWidget(parent), raster_(raster) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent*) {
    QImage image(raster_.Bits(), Raster::kWidth, Raster::kHeight, static_cast<qsizetype>(Raster::kRowBytes),
                 QImage::Format_BGR888);
    // Logical to physical pixels: with the screen's ratio on the image, Qt draws it
    // 1:1 in device pixels instead of scaling (and smoothing) it.
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(rect(), palette().window());
    painter.drawImage(QPointF(0, 0), image);
}

}  // namespace ponzo
