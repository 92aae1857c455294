#pragma once
// The plot of a report: the mean signed error of each condition with its 95%
// interval, upper and lower bars side by side, written as SVG text by our own code,
// so every system (Windows has no Qt) writes the same bytes for the same summary.
// The PNG and the window draw this very SVG.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "report/summary.h"

namespace ponzo::report {

// The marks' colours (Okabe-Ito blue and orange, told apart in colour blindness)
// and shapes: upper a circle, lower a square.
inline constexpr std::string_view kUpperColour = "#0072B2";
inline constexpr std::string_view kLowerColour = "#D55E00";
inline constexpr std::string_view kZeroLineColour = "#202020";
inline constexpr std::string_view kGridColour = "#DDDDDD";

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

// The plot's size in CSS pixels (1/96 inch); the PNG has twice as many.
inline constexpr int kPlotWidth = 900, kPlotHeight = 560;

// The whole SVG file: UTF-8, "\n" line ends, numbers with a dot whatever the locale.
std::string PlotSvg(const PlotData& data);

// The forced-choice panels: per track (pooled when two or more participants
// answered, as the adjustment's plot), the proportion "longer" at each shown d as a
// point whose area grows with its answers, the fitted function, and the PSE with
// its 95% interval at the height of one half.
inline constexpr int kPanelWidth = 300, kPanelHeight = 230;
inline constexpr int kPanelsPerRow = 3;

// The report's plot: the adjustment's alone when there are no forced-choice tracks
// (exactly PlotSvg), else the forced-choice panels below it, or alone.
std::string ReportSvg(const Summary& summary);

}  // namespace ponzo::report
