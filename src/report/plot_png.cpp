/*
 * Renders SVG text into a white-backed raster image and encodes it as PNG bytes in memory. PlotPng
 * is PlotImage at scale 2 followed by the encoding; unreadable SVG or failed encoding raises
 * std::runtime_error.
 */
#include "report/plot_png.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <stdexcept>

#include "report/plot_svg.h"

namespace ponzo::report {

QImage PlotImage(const QByteArray& svg, int scale) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) throw std::runtime_error("the plot's SVG could not be read back");
    // The adjustment's plot is kPlotWidth x kPlotHeight; forced-choice panels make it taller.
    const QSize size = renderer.viewBoxF().size().toSize();
    QImage image(scale * size.width(), scale * size.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Set before the painter starts, so drawing uses logical units: at scale 2, a 900 x 560 target
    // fills 1800 x 1120 pixels.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

std::string PlotPng(const std::string& svg) {
    const QImage image = PlotImage(QByteArray::fromStdString(svg), 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode the PNG");
    return buffer.data().toStdString();
}

}  // namespace ponzo::report
