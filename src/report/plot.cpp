/*
 * Reduces a Summary to one mark per condition and bar and draws them as a plot, to SVG or PNG.
 * MakePlotData chooses the rows and the caption; DrawPlot paints them on whatever painter it is
 * given, in logical pixels; WritePlotSvg and WritePlotPng both call it with the same area, so the
 * two pictures share one layout. Each encodes into memory first and leaves the file to WriteBytes.
 */
#include "report/plot.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "report/table.h"

namespace ponzo::report {
namespace {

QFont PlotFont(double pixelSize, bool bold = false) {
    QFont font;
    // Latin from DejaVu, Japanese condition names from IPAPGothic; Qt falls back further.
    font.setFamilies({"DejaVu Sans", "IPAPGothic", "Noto Sans CJK JP"});
    // Pixels rather than points, so that the text keeps its proportion to the fixed rectangles of
    // DrawPlot whatever the device's resolution. A fraction is cut off.
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    return font;
}

// Tick step of 1, 2 or 5 times a power of ten giving about `count` intervals.
double NiceStep(double span, int count) {
    // The span must be above zero, or the logarithm has no finite value; DrawPlot widens a flat
    // range first. A span of 25 in 6 parts gives 4.17, hence a step of 5; 43 gives 7.17, which is
    // above 5, hence 10.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any of
    // the three steps leaves an older file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write '" + path.toStdString() + "': " + file.errorString().toStdString());
}

}  // namespace

PlotData MakePlotData(const Summary& summary) {
    PlotData data;
    const bool pooled = summary.participants.size() >= 2;
    for (const Condition& c : summary.conditions) {
        data.labels.push_back(c.label);
        // Labels and marks grow together, one entry per condition, because the rows below use
        // row.condition as an index into marks.
        data.marks.push_back({});
    }
    for (const SummaryRow& row : summary.rows) {
        // With two or more participants the pooled rows are drawn, otherwise the participant's
        // own. Letting both kinds through would write several rows to the same mark, and the last
        // would win.
        if (row.pooled != pooled) continue;
        const Stats& e = row.measures.error;
        data.marks[row.condition][row.bar == Bar::Upper ? 0 : 1] = {e.mean, e.low, e.high};
    }
    if (pooled)
        data.caption = "Mean of " + std::to_string(summary.participants.size()) +
                       " participants' means; bars: 95% CI between participants";
    else if (!summary.participants.empty())
        data.caption = "Participant " + summary.participants.front() + ": mean over trials; bars: 95% CI";
    return data;
}

void DrawPlot(QPainter& painter, const QRectF& area, const PlotData& data) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Also needed for the PNG, whose image starts with undefined pixels.
    painter.fillRect(area, Qt::white);

    const QFont titleFont = PlotFont(18, true), font = PlotFont(14), small = PlotFont(12);
    const double left = area.left() + 80, right = area.right() - 20;
    // The 90 below the plot hold the condition labels, from 6 to 62 under it, and the axis name,
    // from 66 to 86. The 70 above hold the title and the caption, which ends at 56.
    const double top = area.top() + 70, bottom = area.bottom() - 90;
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));

    // The value range: every mean and interval end, and zero.
    double lo = 0, hi = 0;
    for (const auto& pair : data.marks)
        for (const PlotMark& m : pair)
            for (const double v : {m.mean, m.low, m.high})
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
    // With no values, or zeros alone, the range becomes -1 to 1; a span of zero would break
    // NiceStep and the division in y().
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    const double step = NiceStep(hi - lo, 6);
    // The quarter step keeps marks off the frame. Values from -3 to 22 give a step of 5 and an
    // axis from -5 to 25; a highest value of exactly 20 also gives 25, not 20.
    lo = std::floor(lo / step - 0.25) * step;
    hi = std::ceil(hi / step + 0.25) * step;
    // Subtracted from the bottom because Qt's y grows downwards: lo lands on the lower edge, hi on
    // the upper.
    auto y = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };

    // Title and caption.
    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    painter.drawText(QRectF(area.left() + 10, area.top() + 8, area.width() - 20, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     "Signed error of the comparison bars per condition");
    painter.setFont(small);
    painter.drawText(QRectF(area.left() + 10, area.top() + 36, area.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(data.caption));

    // Grid and value axis.
    painter.setFont(font);
    // The half step lets the last line be drawn even when repeated adding has carried v slightly
    // past hi.
    for (double v = lo; v <= hi + step / 2; v += step) {
        const double yy = y(v);
        painter.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
        painter.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        painter.setPen(Qt::black);
        // The same adding can leave a tiny remainder where zero is meant; below a millionth of a
        // step it is printed as plain zero.
        painter.drawText(QRectF(left - 60, yy - 10, 52, 20), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(FormatNumber(std::abs(v) < step / 1e6 ? 0.0 : v, step < 1 ? 1 : 0)));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.save();
    painter.translate(area.left() + 18, plot.center().y());
    // Turned about the middle of the axis, so the text's width now runs along the plot's height.
    // The inner save and restore keep the turn from the rest of the drawing.
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -10, plot.height(), 20), Qt::AlignCenter,
                     "error (px): setting − test length");
    painter.restore();
    painter.drawText(QRectF(plot.left(), area.bottom() - 24, plot.width(), 20), Qt::AlignCenter, "condition");

    // The zero line: no illusion.
    painter.setPen(QPen(kZeroLineColour, 1.5));
    painter.drawLine(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)));

    // Legend, top right.
    const double legendY = area.top() + 20;
    const double markRadius = 6;
    double legendX = area.right() - 200;
    for (int b = 0; b < 2; ++b) {
        const QColor colour = b == 0 ? kUpperColour : kLowerColour;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QRectF box(legendX, legendY - markRadius, 2 * markRadius, 2 * markRadius);
        // Circle for upper and square for lower, as with the marks below, so the bars can be told
        // apart without colour.
        if (b == 0) painter.drawEllipse(box);
        else painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(legendX + 18, legendY - 10, 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         b == 0 ? "upper bar" : "lower bar");
        legendX += 100;
    }

    // One band per condition: its label below, upper mark left, lower right.
    const std::size_t n = std::max<std::size_t>(data.labels.size(), 1);
    const double band = plot.width() / static_cast<double>(n);
    for (std::size_t c = 0; c < data.labels.size(); ++c) {
        const double centre = plot.left() + band * (static_cast<double>(c) + 0.5);
        painter.setPen(Qt::black);
        painter.setFont(data.labels.size() > 6 ? small : font);
        painter.drawText(QRectF(centre - band / 2 + 2, plot.bottom() + 6, band - 4, 56),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(data.labels[c]));
        // A band of 100 puts the marks 18 to each side of its centre; from about 222 on the
        // distance stays at 40, keeping a pair together.
        const double offset = std::min(band * 0.18, 40.0);
        for (int b = 0; b < 2; ++b) {
            const PlotMark& m = data.marks[c][static_cast<std::size_t>(b)];
            if (!std::isfinite(m.mean)) continue;
            const QColor colour = b == 0 ? kUpperColour : kLowerColour;
            const double x = centre + (b == 0 ? -offset : offset);
            // A mean may have no interval, and is then drawn alone. Low is tested for both ends,
            // so low and high must be finite together.
            if (std::isfinite(m.low)) {
                painter.setPen(QPen(colour, 2));
                painter.drawLine(QPointF(x, y(m.low)), QPointF(x, y(m.high)));
                painter.drawLine(QPointF(x - 6, y(m.low)), QPointF(x + 6, y(m.low)));
                painter.drawLine(QPointF(x - 6, y(m.high)), QPointF(x + 6, y(m.high)));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            const QRectF box(x - markRadius, y(m.mean) - markRadius, 2 * markRadius, 2 * markRadius);
            if (b == 0) painter.drawEllipse(box);
            else painter.drawRect(box);
        }
    }
    painter.restore();
}

void WritePlotSvg(const QString& path, const PlotData& data) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter, then the generator, before the buffer is read; until then
        // the SVG may lack its end.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(kPlotWidth, kPlotHeight));
        svg.setViewBox(QRect(0, 0, kPlotWidth, kPlotHeight));
        svg.setResolution(96);  // one logical pixel is 1/96 inch, as on screen
        svg.setTitle("ponzo-report: signed error per condition");
        QPainter painter(&svg);
        DrawPlot(painter, QRectF(0, 0, kPlotWidth, kPlotHeight), data);
    }
    WriteBytes(path, buffer.data());
}

void WritePlotPng(const QString& path, const PlotData& data) {
    QImage image(2 * kPlotWidth, 2 * kPlotHeight, QImage::Format_RGB32);
    // Twice the pixels at a ratio of 2 keep the logical size at kPlotWidth by kPlotHeight, so
    // DrawPlot needs no scaling of its own. The ratio has to be set before the painter starts.
    image.setDevicePixelRatio(2);
    {
        QPainter painter(&image);
        DrawPlot(painter, QRectF(0, 0, kPlotWidth, kPlotHeight), data);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode the PNG");
    WriteBytes(path, buffer.data());
}

}  // namespace ponzo::report
