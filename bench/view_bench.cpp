// What the image views cost: drawing a 400 x 400 raster into a widget's backing
// store, as ImageView does (BGR888 image over the raster's bytes), and the same
// picture already in the backing store's own pixel format.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace ponzo::bench {
namespace {

void DrawView(benchmark::State& state, QImage::Format sourceFormat) {
    const auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintComparisonStimulus(canvas, ComparisonFields{});
    const QImage wrapped(raster->Bits(), Raster::kWidth, Raster::kHeight,
                         static_cast<qsizetype>(Raster::kRowBytes), QImage::Format_BGR888);
    const QImage source = sourceFormat == QImage::Format_BGR888 ? wrapped : wrapped.convertToFormat(sourceFormat);
    // The backing store of a window on a 24-bit X screen and offscreen: 32-bit pixels.
    QImage target(Raster::kWidth, Raster::kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(QPointF(0, 0), source);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK_CAPTURE(DrawView, bgr888, QImage::Format_BGR888)->Name("view/draw_bgr888")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(DrawView, rgb32, QImage::Format_RGB32)->Name("view/draw_rgb32")->MeasureProcessCPUTime();

// Turning the raster into 32-bit pixels first: with Qt's conversion, or a plain loop.
void ConvertView(benchmark::State& state, bool withQt) {
    const auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintComparisonStimulus(canvas, ComparisonFields{});
    const QImage wrapped(raster->Bits(), Raster::kWidth, Raster::kHeight,
                         static_cast<qsizetype>(Raster::kRowBytes), QImage::Format_BGR888);
    QImage converted(Raster::kWidth, Raster::kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        if (withQt) {
            converted = wrapped.convertToFormat(QImage::Format_RGB32);
        } else {
            for (int y = 0; y < Raster::kHeight; ++y) {
                const std::uint8_t* in = raster->Row(y);
                auto* out = reinterpret_cast<QRgb*>(converted.scanLine(y));
                for (int x = 0; x < Raster::kWidth; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
            }
        }
        benchmark::DoNotOptimize(converted.constBits());
    }
}
BENCHMARK_CAPTURE(ConvertView, qt, true)->Name("view/convert_qt")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ConvertView, loop, false)->Name("view/convert_loop")->MeasureProcessCPUTime();

}  // namespace
}  // namespace ponzo::bench
