// The plot as files and in the --show window (offscreen): the marks are where the
// values put them, read back from the SVG; the window holds the same plot and table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTableWidget>
#include <cmath>
#include <filesystem>

#include "report/plot.h"
#include "report/summary.h"
#include "report/window.h"
#include "svg_marks.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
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

class PlotFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ponzo-report-plot-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PlotFiles, SvgHasOneMarkPerConditionAndBarWhereItsValueIs) {
    const QString path = QString::fromStdString((dir_ / "p.svg").string());
    WritePlotSvg(path, ThreeConditions());
    SvgMarks grid = ReadSvgMarks(path, kUpperColour, kLowerColour, QColor(0xDD, 0xDD, 0xDD));
    const SvgMarks zero = ReadSvgMarks(path, kUpperColour, kLowerColour, kZeroLineColour);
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

    // Heights: one scale for every mark, up for positive errors, 0 on the zero line.
    const double y0 = zero.lines[0];
    const double scale = (y0 - upper[0].y) / 10;
    EXPECT_GT(scale, 0);
    EXPECT_NEAR(upper[1].y, y0, 1e-3);
    EXPECT_NEAR((y0 - upper[2].y) / 20, scale, 1e-3);
    EXPECT_NEAR((y0 - lower[0].y) / -5, scale, 1e-3);
    EXPECT_NEAR((y0 - lower[1].y) / 2.5, scale, 1e-3);
    // Across: conditions in order, upper left of lower within each.
    EXPECT_LT(upper[0].x, lower[0].x);
    EXPECT_LT(lower[0].x, upper[1].x);
    EXPECT_LT(upper[1].x, lower[1].x);
    EXPECT_LT(lower[1].x, upper[2].x);
    EXPECT_NEAR(lower[0].x - upper[0].x, lower[1].x - upper[1].x, 1e-3);
}

TEST_F(PlotFiles, PngIsTheSamePictureAtTwiceTheResolution) {
    const QString svgPath = QString::fromStdString((dir_ / "p.svg").string());
    const QString pngPath = QString::fromStdString((dir_ / "p.png").string());
    WritePlotSvg(svgPath, ThreeConditions());
    WritePlotPng(pngPath, ThreeConditions());
    const QImage png(pngPath);
    ASSERT_EQ(png.size(), QSize(2 * kPlotWidth, 2 * kPlotHeight));
    const SvgMarks marks = ReadSvgMarks(svgPath, kUpperColour, kLowerColour, kZeroLineColour);
    for (const Point& p : marks.circles)
        EXPECT_EQ(png.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * p.y)), kUpperColour) << p.x;
    for (const Point& p : marks.squares)
        EXPECT_EQ(png.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * p.y)), kLowerColour) << p.x;
}

TEST(ShowWindow, HoldsThePlotAndTheTable) {
    Summariser summariser({});
    const fs::path two = fs::path(PONZO_REPORT_DATA) / "two";
    summariser.AddFile(two / "p01_s1_20261215_140000.csv");
    summariser.AddFile(two / "p02_s1_20261215_151000.csv");
    const auto window = MakeReportWindow(summariser.Finish());
    window->show();
    QApplication::processEvents();
    const auto* table = window->findChild<QTableWidget*>("table");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->item(6, 0)->text(), QString("実線"));
    EXPECT_EQ(table->item(2, 2)->text(), QString("mean of 2"));
    EXPECT_EQ(table->item(2, 5)->text(), QString("+4.50"));
    auto* plot = window->findChild<PlotView*>("plot");
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->Data().labels, (std::vector<std::string>{"A", "実線"}));
    // Painted on screen: the marks' colours are there.
    const QImage shot = plot->grab().toImage();
    int upper = 0, lower = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            upper += shot.pixelColor(x, y) == kUpperColour;
            lower += shot.pixelColor(x, y) == kLowerColour;
        }
    EXPECT_GT(upper, 50);
    EXPECT_GT(lower, 50);
}

}  // namespace
}  // namespace ponzo::report

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
