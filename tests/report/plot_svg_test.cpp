// The plot's SVG, written by our own code: the marks are where the values put them,
// the axis ticks cover the values in even steps, and outside texts stay text.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "report/plot_svg.h"
#include "svg_marks.h"

namespace ponzo::report {
namespace {

using namespace testing_support;

PlotData ThreeConditions() {
    PlotData data;
    data.labels = {"A", "B", "実線"};
    data.marks = {{PlotMark{10, 5, 15}, PlotMark{-5, -8, -2}},
                  {PlotMark{0, kNaN, kNaN}, PlotMark{2.5, 1, 4}},
                  {PlotMark{20, 12, 28}, PlotMark{}}};  // no lower trials: no mark
    data.caption = "test";
    return data;
}

SvgMarks Read(const std::string& svg, std::string_view line) {
    return ReadSvgMarks(svg, kUpperColour, kLowerColour, line);
}

TEST(PlotSvg, OneMarkPerConditionAndBarWhereItsValueIs) {
    const std::string svg = PlotSvg(ThreeConditions());
    const SvgMarks grid = Read(svg, kGridColour);
    const SvgMarks zero = Read(svg, kZeroLineColour);
    ASSERT_EQ(zero.lines.size(), 1u);
    ASSERT_GE(grid.lines.size(), 3u);
    const double top = *std::min_element(grid.lines.begin(), grid.lines.end());
    const double bottom = *std::max_element(grid.lines.begin(), grid.lines.end());
    // The legend's two marks sit above the plot area; the rest are the data.
    auto inPlot = [&](std::vector<Point> points) {
        std::vector<Point> kept;
        for (const Point& p : points)
            if (p.y >= top && p.y <= bottom) kept.push_back(p);
        return kept;
    };
    EXPECT_EQ(grid.circles.size(), 4u);
    EXPECT_EQ(grid.squares.size(), 3u);
    const std::vector<Point> upper = inPlot(grid.circles), lower = inPlot(grid.squares);
    ASSERT_EQ(upper.size(), 3u);
    ASSERT_EQ(lower.size(), 2u);

    // Heights: one scale for every mark, up for positive errors, 0 on the zero line
    // (coordinates are written to 0.01).
    const double y0 = zero.lines[0];
    const double scale = (y0 - upper[0].y) / 10;
    EXPECT_GT(scale, 0);
    EXPECT_NEAR(upper[1].y, y0, 0.01);
    EXPECT_NEAR((y0 - upper[2].y) / 20, scale, 0.01);
    EXPECT_NEAR((y0 - lower[0].y) / -5, scale, 0.01);
    EXPECT_NEAR((y0 - lower[1].y) / 2.5, scale, 0.01);
    // Across: conditions in order, upper left of lower within each.
    EXPECT_LT(upper[0].x, lower[0].x);
    EXPECT_LT(lower[0].x, upper[1].x);
    EXPECT_LT(upper[1].x, lower[1].x);
    EXPECT_LT(lower[1].x, upper[2].x);
    EXPECT_NEAR(lower[0].x - upper[0].x, lower[1].x - upper[1].x, 0.01);

    // Intervals: stroked in the bar's colour, the caps at low and high; the mark
    // without an interval has none.
    const SvgMarks upperStrokes = Read(svg, kUpperColour);
    std::vector<double> caps = upperStrokes.lines;
    std::sort(caps.begin(), caps.end());
    ASSERT_EQ(caps.size(), 4u);  // A and 実線, low and high
    EXPECT_NEAR(caps[0], y0 - 28 * scale, 0.02);
    EXPECT_NEAR(caps[3], y0 - 5 * scale, 0.02);
}

double Parsed(const std::string& text) {
    double value = kNaN;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : kNaN;
}

// Value ranges from a hundredth of a pixel to thousands: the tick labels sit on the
// grid lines, step evenly by 1, 2 or 5 times a power of ten, and cover every value.
TEST(PlotSvg, TicksCoverTheValuesInEvenSteps) {
    const double ranges[][2] = {{-0.03, 0.02}, {0, 0.7}, {-5, 12}, {3, 3}, {-1234, -50}, {0.5, 4000}};
    for (const auto& [lo, hi] : ranges) {
        PlotData data;
        data.labels = {"A"};
        data.marks = {{PlotMark{lo, kNaN, kNaN}, PlotMark{hi, kNaN, kNaN}}};
        SvgMarks marks = Read(PlotSvg(data), kGridColour);
        std::vector<std::pair<double, double>> ticks;  // (y, value), from the top down
        for (const SvgText& t : marks.texts)
            if (std::isfinite(Parsed(t.text))) ticks.emplace_back(t.y, Parsed(t.text));
        std::sort(ticks.begin(), ticks.end());
        std::sort(marks.lines.begin(), marks.lines.end());
        ASSERT_EQ(ticks.size(), marks.lines.size()) << lo;
        ASSERT_GE(ticks.size(), 3u) << lo;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i].first - marks.lines[i], 14 * 0.36, 0.02) << "label beside its line, " << lo;
        const double step = ticks[0].second - ticks[1].second;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i - 1].second - ticks[i].second, step, step * 1e-9) << lo;
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
            << step;
        EXPECT_GE(ticks.front().second, std::max(hi, 0.0)) << lo;
        EXPECT_LE(ticks.back().second, std::min(lo, 0.0)) << lo;
        EXPECT_LE(ticks.size(), 12u) << lo;
    }
}

// Condition names and participants come from data files: markup characters stay
// text, control characters and bytes that are no UTF-8 become '?'.
TEST(PlotSvg, OutsideTextsStayText) {
    PlotData data;
    data.labels = {"<&\"</t>", "tab\there", "\xff\xfe bad", "by hand: length 100, rows 170/250, kind 0, "
                                                                      "diameter 100, grey 0/255"};
    data.marks.resize(4);
    data.caption = "Participant <P&1>: mean over trials";
    for (int i = 0; i < 7; ++i) {
        data.labels.push_back("c" + std::to_string(i));
        data.marks.push_back({});
    }
    const std::string svg = PlotSvg(data);
    const std::vector<SvgText> read = Read(svg, kGridColour).texts;
    std::vector<std::string> texts;
    for (const SvgText& t : read) texts.push_back(t.text);
    auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("<&\"</t>")) << svg;
    EXPECT_TRUE(has("tab?here"));
    EXPECT_TRUE(has("?? bad"));
    EXPECT_TRUE(has("Participant <P&1>: mean over trials"));
    // Every '&' starts an entity, or an XML reader stops there.
    for (std::size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1))
        EXPECT_TRUE(svg.compare(at, 5, "&amp;") == 0 || svg.compare(at, 4, "&lt;") == 0 ||
                    svg.compare(at, 4, "&gt;") == 0 || svg.compare(at, 6, "&quot;") == 0)
            << svg.substr(at, 12);
    // The long name in a band of 11: broken at spaces into three lines below each
    // other, the last cut short.
    const auto first = std::find_if(read.begin(), read.end(), [](const SvgText& t) { return t.text.starts_with("by"); });
    ASSERT_NE(first, read.end());
    std::string joined = first->text;
    int lines = 1;
    for (auto next = first + 1; next != read.end() && next->x == first->x; ++next, ++lines) {
        EXPECT_GT(next->y, (next - 1)->y);
        joined += " " + next->text;
    }
    EXPECT_EQ(lines, 3);
    ASSERT_TRUE(joined.ends_with("…")) << joined;
    EXPECT_TRUE(data.labels[3].starts_with(joined.substr(0, joined.size() - std::string("…").size()))) << joined;
    EXPECT_EQ(svg.find('\r'), std::string::npos);
    EXPECT_EQ(svg.find('\t'), std::string::npos);
}

}  // namespace
}  // namespace ponzo::report
