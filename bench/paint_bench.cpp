// Painting both stimuli, against the cost of writing every byte of the raster once
// and against the same figures drawn with QPainter.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <memory>
#include <string>

#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace ponzo::bench {
namespace {

// The limit: one colour over all 400 x 400 x 3 bytes.
void Fill(benchmark::State& state) {
    const auto raster = std::make_unique<Raster>();
    for (auto _ : state) {
        // No figure that sets every byte can do with fewer stores, which makes this the unit for
        // most ratios of the table in main.cpp.
        std::memset(raster->Bits(), 0x80, Raster::kBytes);
        benchmark::DoNotOptimize(raster->Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Fill)->Name("fill")->MeasureProcessCPUTime();

// The window keeps one canvas per image and repaints it in place; so do these.
void TestStimulus(benchmark::State& state, const char* diameter, int kind) {
    // Raster, canvas and fields are set up once; from the second pass on the painting goes over
    // its own earlier result. Only diameter and kind vary, while the bars stay 100 long on rows
    // 170 and 250.
    const auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    TestStimulusFields fields;
    fields.diameter = diameter;
    fields.kind = kind;
    for (auto _ : state) {
        PaintTestStimulus(canvas, 100, 170, 250, fields);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(TestStimulus, startup_discs, "100", kKindSubjectiveContour)->Name("test/startup_discs")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(TestStimulus, startup_outline, "100", kKindSolidLine)->Name("test/startup_outline")->MeasureProcessCPUTime();
// The diameters run from 3 up to the largest 32-bit int to show whether the cost grows with a disc
// far larger than the raster. D3 and D100000 are measured without having a row in main.cpp's
// table.
BENCHMARK_CAPTURE(TestStimulus, d3, "3", kKindSubjectiveContour)->Name("test/D3")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(TestStimulus, d1000, "1000", kKindSubjectiveContour)->Name("test/D1000")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(TestStimulus, d100000, "100000", kKindSubjectiveContour)->Name("test/D100000")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(TestStimulus, dmax, "2147483647", kKindSubjectiveContour)->Name("test/Dmax")->MeasureProcessCPUTime();

// Both bars get the same length, so bars_max asks for two bars far wider than the 400 columns.
void Comparison(benchmark::State& state, const char* length) {
    const auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    ComparisonFields fields;
    fields.upperLength = length;
    fields.lowerLength = length;
    for (auto _ : state) {
        PaintComparisonStimulus(canvas, fields);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(Comparison, startup, "100")->Name("comparison/startup")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Comparison, bars_max, "2147483647")->Name("comparison/bars_max")->MeasureProcessCPUTime();

// The peer: the start-up figures as a Qt programmer draws them.
void PeerTest(benchmark::State& state, QImage::Format format) {
    // QImage pads its lines to 4 bytes; 400 × 3 = 1200 needs no padding, so the peer fills as many
    // bytes as the raster has.
    QImage image(Raster::kWidth, Raster::kHeight, format);
    const QColor background(255, 255, 255), inducer(0, 0, 0);
    const QPoint apex(200, 100), left(100, 300), right(300, 300);
    const int d = 100, r = 50;
    for (auto _ : state) {
        // A painter is begun and ended in every pass, so its set-up is part of the peer's figure.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(image.rect(), background);
        // With a pen the outline would be drawn too and make each disc larger than d.
        p.setPen(Qt::NoPen);
        p.setBrush(inducer);
        for (const QPoint& c : {apex, left, right}) p.drawEllipse(QRect(c.x() - r, c.y() - r, d, d));
        // The background-coloured triangle has its corners at the disc centres and must follow the
        // discs, because it cuts the wedge out of each.
        p.setBrush(background);
        const QPoint triangle[] = {apex, left, right};
        p.drawPolygon(triangle, 3);
        // The bars come after the triangle, which would hide them: on row 170 it spans about
        // columns 165 to 235, on row 250 about 125 to 275. Both end points are drawn, so 150 to
        // 249 makes 100 pixels.
        p.setPen(inducer);
        p.drawLine(150, 170, 249, 170);
        p.drawLine(150, 250, 249, 250);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(PeerTest, bgr888, QImage::Format_BGR888)->Name("qpainter_bgr888/test")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(PeerTest, rgb888, QImage::Format_RGB888)->Name("qpainter_rgb888/test")->MeasureProcessCPUTime();

void PeerComparison(benchmark::State& state, QImage::Format format) {
    QImage image(Raster::kWidth, Raster::kHeight, format);
    const QColor background(255, 255, 255), ink(0, 0, 0);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(image.rect(), background);
        p.setPen(ink);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one column and one row more than the size given: from 0 with
        // width 399 the right edge falls on column 399, the last of the image.
        p.drawRect(0, 0, Raster::kWidth - 1, Raster::kHeight - 1);  // a 400-pixel frame
        p.drawLine(150, 170, 249, 170);
        p.drawLine(150, 250, 249, 250);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(PeerComparison, bgr888, QImage::Format_BGR888)->Name("qpainter_bgr888/comparison")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(PeerComparison, rgb888, QImage::Format_RGB888)->Name("qpainter_rgb888/comparison")->MeasureProcessCPUTime();

}  // namespace
}  // namespace ponzo::bench
