// The plot as Qt draws it: the PNG and the --show window (offscreen) draw the very
// SVG that summary.svg holds, which Qt's reader takes as well-formed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <filesystem>

#include "report/plot_png.h"
#include "report/plot_svg.h"
#include "report/summary.h"
#include "report/window.h"
#include "svg_marks.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The view carries its own length and need not end in a null byte, so the size goes along. Latin-1
// is enough for a hex colour, which is plain ASCII.
QColor Colour(std::string_view hex) { return QColor(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()))); }

PlotData WithAwkwardTexts() {
    PlotData data;
    // Each label is awkward in its own way: markup characters that need escaping, text of several
    // bytes a character, and a control character XML forbids beside a byte that never occurs in
    // UTF-8.
    data.labels = {"A <&> \"B\"", "実線", "\x01\xff"};
    // Each condition has its upper mark first, then its lower one. The NaN pair is a value without
    // an interval, and the empty PlotMark is a bar without a value, which gets no square.
    data.marks = {{PlotMark{10, 5, 15}, PlotMark{-5, -8, -2}},
                  {PlotMark{0, kNaN, kNaN}, PlotMark{2.5, 1, 4}},
                  {PlotMark{20, 12, 28}, PlotMark{}}};
    data.caption = "Participant P&1";
    return data;
}

TEST(PlotImage, QtReadsTheSvgAndThePngIsItAtTwiceTheResolution) {
    const std::string svg = PlotSvg(WithAwkwardTexts());
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    QStringList texts;
    // The reader is at its end after an error too, so malformed XML ends the loop early. Only
    // hasError() below tells that apart from a complete read.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("text"))
            texts << xml.readElementText();
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(texts.contains("A <&> \"B\"")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("実線"));
    EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg)).isValid());

    QImage png;
    ASSERT_TRUE(png.loadFromData(QByteArray::fromStdString(PlotPng(svg)), "PNG"));
    ASSERT_EQ(png.size(), QSize(2 * kPlotWidth, 2 * kPlotHeight));
    const SvgMarks marks = ReadSvgMarks(svg, kUpperColour, kLowerColour, kZeroLineColour);
    // Three upper marks and the legend's make 4 circles; two lower marks and the legend's make 3
    // squares, since the third condition has no lower value.
    ASSERT_EQ(marks.circles.size(), 4u);
    ASSERT_EQ(marks.squares.size(), 3u);
    for (const Point& p : marks.circles)
        EXPECT_EQ(png.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * p.y)), Colour(kUpperColour)) << p.x;
    for (const Point& p : marks.squares)
        EXPECT_EQ(png.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * p.y)), Colour(kLowerColour)) << p.x;
    // The zero line is drawn where the SVG has it, between the marks.
    ASSERT_EQ(marks.lines.size(), 1u);
    // Probes x = 100 of the SVG, pixel 200 in the doubled image. The limit on lightness, out of
    // 255, leaves room for a line edge blended with the background.
    const QColor zero = png.pixelColor(2 * 100, static_cast<int>(2 * marks.lines[0]));
    EXPECT_LT(zero.lightness(), 100) << zero.name().toStdString();
}

TEST(ShowWindow, HoldsThePlotAndTheTable) {
    Summariser summariser({});
    const fs::path two = fs::path(PONZO_REPORT_DATA) / "two";
    summariser.AddFile(two / "p01_s1_20261215_140000.csv");
    summariser.AddFile(two / "p02_s1_20261215_151000.csv");
    const Summary summary = summariser.Finish();
    const std::string svg = PlotSvg(MakePlotData(summary));
    const auto window = MakeReportWindow(summary, svg);
    window->show();
    QApplication::processEvents();
    const auto* table = window->findChild<QTableWidget*>("table");
    ASSERT_NE(table, nullptr);
    // Two conditions by two bars by three rows (p01, p02, pooled) make 12. Row 2 is thus the
    // pooled row of A upper, and row 6 opens the second condition.
    ASSERT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->item(6, 0)->text(), QString("実線"));
    EXPECT_EQ(table->item(2, 2)->text(), QString("mean of 2"));
    EXPECT_EQ(table->item(2, 5)->text(), QString("+4.50"));
    auto* plot = window->findChild<PlotView*>("plot");
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->Svg().toStdString(), svg);
    // Painted on screen: the marks' colours are there.
    const QImage shot = plot->grab().toImage();
    // Only exact matches count; blended edge pixels do not.
    int upper = 0, lower = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            upper += shot.pixelColor(x, y) == Colour(kUpperColour);
            lower += shot.pixelColor(x, y) == Colour(kLowerColour);
        }
    EXPECT_GT(upper, 50);
    EXPECT_GT(lower, 50);
}

// The checked-in forced-choice pair with the adjustment's two sessions: the plot
// grows by a row of panels per three tracks, and the PNG and the window keep its
// proportions; the window has a table for each procedure.
TEST(ShowWindow, ForcedChoiceTracksUnderTheAdjustment) {
    Summariser summariser({std::nullopt, std::nullopt, kMinBootstrap});
    const fs::path data(PONZO_REPORT_DATA);
    summariser.AddFile(data / "two" / "p01_s1_20261215_140000.csv");
    for (const auto& e : fs::directory_iterator(data / "forced-choice"))
        if (e.path().extension() == ".csv") summariser.AddFile(e.path());
    const Summary summary = summariser.Finish();
    const std::string svg = ReportSvg(summary);
    const QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    // 2 conditions x 2 bars pooled: four panels in two rows below the adjustment's plot.
    const double height = renderer.viewBoxF().height();
    EXPECT_GT(height, kPlotHeight + 2 * kPanelHeight);
    EXPECT_LT(height, kPlotHeight + 3 * kPanelHeight);
    QImage png;
    ASSERT_TRUE(png.loadFromData(QByteArray::fromStdString(PlotPng(svg)), "PNG"));
    EXPECT_EQ(png.size(), (2 * renderer.viewBoxF().size()).toSize());

    const auto window = MakeReportWindow(summary, svg);
    window->show();
    QApplication::processEvents();
    const auto* table = window->findChild<QTableWidget*>("table");
    const auto* choice = window->findChild<QTableWidget*>("choice-table");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(table->rowCount(), static_cast<int>(summary.rows.size()));
    // Per condition and bar: two participants and the pooled fit.
    EXPECT_EQ(choice->rowCount(), 12);
    EXPECT_EQ(choice->horizontalHeaderItem(5)->text(), QString("PSE px"));
}

}  // namespace
}  // namespace ponzo::report
