#include "app/image_view.h"

#include <QPainter>

namespace ponzo {
namespace {

// 32-bit pixels are what the backing store holds: drawing them is a plain copy,
// where 24-bit ones would be converted again at every paint.
void ConvertTo32(const Raster& raster, QImage& image) {
    for (int y = 0; y < Raster::kHeight; ++y) {
        const std::uint8_t* from = raster.Row(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Raster::kWidth; ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
    }
}

}  // namespace

ImageView::ImageView(const Raster& raster, QWidget* parent)
    : QWidget(parent),
      raster_(raster),
      shown_(std::make_unique<Raster>(raster)),
      image_(Raster::kWidth, Raster::kHeight, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    ConvertTo32(*shown_, image_);
}

void ImageView::Refresh() {
    if (*shown_ == raster_) return;
    *shown_ = raster_;
    ConvertTo32(*shown_, image_);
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
