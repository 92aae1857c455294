#pragma once
// The plot of a report: the mean signed error of each condition with its 95%
// interval, upper and lower bars side by side, drawn with QPainter so the same
// drawing goes to the window, a PNG and an SVG.
#include <QColor>
#include <QRectF>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "report/summary.h"

class QPainter;

namespace ponzo::report {

// The marks' colours (Okabe-Ito blue and orange, told apart in colour blindness)
// and shapes: upper a circle, lower a square.
inline const QColor kUpperColour{0x00, 0x72, 0xB2};
inline const QColor kLowerColour{0xD5, 0x5E, 0x00};
inline const QColor kZeroLineColour{0x20, 0x20, 0x20};

struct PlotMark {
    double mean = kNaN, low = kNaN, high = kNaN;  // px; low and high NaN: no interval
};

struct PlotData {
    std::vector<std::string> labels;            // per condition
    std::vector<std::array<PlotMark, 2>> marks; // per condition: upper, lower
    std::string caption;                        // what the marks and intervals are
};

// Pooled rows when there are two or more participants, else the one participant's.
PlotData MakePlotData(const Summary& summary);

// The size the files are drawn at, in logical pixels; the PNG has twice as many.
inline constexpr int kPlotWidth = 900, kPlotHeight = 560;

void DrawPlot(QPainter& painter, const QRectF& area, const PlotData& data);

// Each written in full beside its path and renamed over it; raise std::runtime_error.
void WritePlotSvg(const QString& path, const PlotData& data);
void WritePlotPng(const QString& path, const PlotData& data);

}  // namespace ponzo::report
