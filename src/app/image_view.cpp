#include "app/image_view.h"

#include <QPainter>

namespace ponzo {

ImageView::ImageView(const Raster& raster, QWidget* parent)
    : QWidget(parent),
      image_(raster.Bits(), Raster::kWidth, Raster::kHeight, static_cast<qsizetype>(Raster::kRowBytes),
             QImage::Format_BGR888) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::Refresh() {
    if (!painted_) return;
    painted_ = false;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    // Logical to physical pixels: with the screen's ratio on the image, Qt draws it
    // 1:1 in device pixels instead of scaling (and smoothing) it.
    image_.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // On a scaled display the raster covers only part of the view.
    const QSizeF drawn = image_.deviceIndependentSize();
    if (drawn.width() < width() || drawn.height() < height()) painter.fillRect(rect(), palette().window());
    painter.drawImage(QPointF(0, 0), image_);
}

}  // namespace ponzo
