#include "report/plot_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "core/error_text.h"
#include "core/utf8.h"
#include "report/fit.h"
#include "report/table.h"

namespace ponzo::report {
namespace {

// Only +, -, *, /, floor, sqrt and the procedure's own Phi reach the coordinates:
// IEEE arithmetic gives them to the last bit on every system, where pow and log10
// may differ between C libraries.

// A coordinate: at most two decimals, no trailing zeros, never "-0".
std::string Num(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "0";  // beyond any plot: values are finite and small
    std::string text(buffer, end);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

// Text as XML character data: the markup characters as entities, and the control
// characters that XML 1.0 does not allow as '?', as in messages. A text that is not
// UTF-8 (a data file may hold anything) has its non-ASCII bytes as '?' too, so the
// file stays well-formed.
std::string Escaped(std::string_view text) {
    std::string masked = Masked(text);
    if (!IsUtf8(masked))
        for (char& c : masked)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    std::string out;
    for (const char c : masked) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The tick step, 1, 2 or 5 times a power of ten giving about `count` intervals, and
// the decimals its tick labels need.
struct Step {
    double size = 1;
    int decimals = 0;
};

Step NiceStep(double span, int count) {
    const double raw = span / count;
    // The power of ten at or below raw, by steps of ten (exact as far as 1e22).
    double power = 1;
    int exponent = 0;
    while (raw >= 10 * power && exponent < 300) {
        power *= 10;
        ++exponent;
    }
    while (raw < power && exponent > -300) {
        power /= 10;
        --exponent;
    }
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return {m * power, std::max(0, -exponent)};
    return {10 * power, std::max(0, -exponent - 1)};
}

// The range of a plot's values, zero always within.
class Span {
public:
    void Take(double v) {
        if (!std::isfinite(v)) return;
        lo_ = std::min(lo_, v);
        hi_ = std::max(hi_, v);
    }
    // The ends, a unit apart either way from a range of (nearly) one value.
    std::pair<double, double> Widened() const {
        if (hi_ - lo_ < 1e-9) return {lo_ - 1, hi_ + 1};
        return {lo_, hi_};
    }

private:
    double lo_ = 0, hi_ = 0;
};

// The width of a text in em, without the font's metrics (which differ from system to
// system): East Asian wide characters one em, the rest about 0.55.
double ApproximateEm(std::string_view utf8) {
    const std::size_t columns = DisplayWidth(utf8);
    return 0.55 * static_cast<double>(columns);
}

// A label in lines of at most `width` px at `size` px, broken at spaces; a word too
// long for a line keeps a line of its own. At most `most` lines, the last ending in
// "…" when there is more.
std::vector<std::string> Wrapped(const std::string& text, double width, double size, std::size_t most) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        if (word.empty()) continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (line.empty() || ApproximateEm(longer) * size <= width) {
            line = longer;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    if (lines.size() > most) {
        lines.resize(most);
        lines.back() += "…";
    }
    return lines;
}

// Attributes and elements, one per line.
class Svg {
public:
    void Line(double x1, double y1, double x2, double y2) {
        text_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
                 "\"/>\n";
    }
    void Circle(double cx, double cy, double r) {
        text_ += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\"/>\n";
    }
    void Square(double cx, double cy, double half) {
        text_ += "<rect x=\"" + Num(cx - half) + "\" y=\"" + Num(cy - half) + "\" width=\"" + Num(2 * half) +
                 "\" height=\"" + Num(2 * half) + "\"/>\n";
    }
    // Text with its baseline at y; `attributes` (anchor, size) as given.
    void Text(double x, double y, std::string_view text, const std::string& attributes = {}) {
        text_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"" + (attributes.empty() ? "" : " " + attributes) +
                 ">" + Escaped(text) + "</text>\n";
    }
    void Raw(std::string_view text) { text_ += text; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// The baseline that centres a line of Latin text of this size on y: the middle of
// its capitals and digits sits about 0.36 em above the baseline.
double Baseline(double centreY, double size) { return centreY + 0.36 * size; }

}  // namespace

PlotData MakePlotData(const Summary& summary) {
    PlotData data;
    const bool pooled = summary.participants.size() >= 2;
    // A condition of forced-choice files alone has no band here.
    std::vector<std::size_t> band(summary.conditions.size(), SIZE_MAX);
    for (const SummaryRow& row : summary.rows) {
        if (band[row.condition] != SIZE_MAX) continue;
        band[row.condition] = 0;
    }
    for (std::size_t c = 0; c < summary.conditions.size(); ++c) {
        if (band[c] == SIZE_MAX) continue;
        band[c] = data.labels.size();
        data.labels.push_back(summary.conditions[c].label);
        data.marks.push_back({});
    }
    for (const SummaryRow& row : summary.rows) {
        if (row.pooled != pooled) continue;
        const Stats& e = row.measures.error;
        data.marks[band[row.condition]][row.bar == Bar::Upper ? 0 : 1] = {e.mean, e.low, e.high};
    }
    if (pooled)
        data.caption = "Mean of " + std::to_string(summary.participants.size()) +
                       " participants' means; bars: 95% CI between participants";
    else if (!summary.participants.empty())
        data.caption = "Participant " + summary.participants.front() + ": mean over trials; bars: 95% CI";
    return data;
}

namespace {

// The file's first lines: the declaration, the root element for the size, the
// title and the white ground.
std::string SvgStart(double width, double height, std::string_view title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(width) + "\" height=\"" +
           Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) +
           "\" font-family=\"DejaVu Sans, IPAPGothic, Noto Sans CJK JP, sans-serif\" font-size=\"" + Num(14) +
           "\">\n"
           "<title>" + std::string(title) + "</title>\n"
           "<rect width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" fill=\"#FFFFFF\"/>\n";
}

// The adjustment's plot without the file's first lines and its end.
std::string AdjustmentBody(const PlotData& data) {
    constexpr double width = kPlotWidth, height = kPlotHeight;
    constexpr double titleSize = 18, fontSize = 14, smallSize = 12, markRadius = 6;
    constexpr double left = 80, right = width - 20, top = 70, bottom = height - 90;
    constexpr double plotWidth = right - left, plotHeight = bottom - top;

    // The value range: every mean and interval end, and zero, widened to whole steps.
    Span span;
    for (const auto& pair : data.marks)
        for (const PlotMark& m : pair)
            for (const double v : {m.mean, m.low, m.high}) span.Take(v);
    auto [lo, hi] = span.Widened();
    const Step step = NiceStep(hi - lo, 6);
    const long firstTick = static_cast<long>(std::floor(lo / step.size - 0.25));
    const long lastTick = static_cast<long>(std::ceil(hi / step.size + 0.25));
    lo = static_cast<double>(firstTick) * step.size;
    hi = static_cast<double>(lastTick) * step.size;
    auto y = [&](double v) { return bottom - (v - lo) / (hi - lo) * plotHeight; };

    Svg svg;

    svg.Text(10, Baseline(21, titleSize), "Signed error of the comparison bars per condition",
             "font-size=\"" + Num(titleSize) + "\" font-weight=\"bold\"");
    svg.Text(10, Baseline(46, smallSize), data.caption, "font-size=\"" + Num(smallSize) + "\"");

    // Grid and value axis.
    svg.Raw("<g stroke=\"" + std::string(kGridColour) + "\" stroke-width=\"1\">\n");
    for (long k = firstTick; k <= lastTick; ++k) {
        const double v = static_cast<double>(k) * step.size;
        svg.Line(left, y(v), right, y(v));
    }
    svg.Raw("</g>\n<g text-anchor=\"end\">\n");
    for (long k = firstTick; k <= lastTick; ++k) {
        const double v = static_cast<double>(k) * step.size;
        svg.Text(left - 8, Baseline(y(v), fontSize), FormatNumber(k == 0 ? 0.0 : v, step.decimals));
    }
    svg.Raw("</g>\n<g stroke=\"#000000\" stroke-width=\"1\">\n");
    svg.Line(left, bottom, left, top);
    svg.Raw("</g>\n");
    const double middleY = top + plotHeight / 2;
    svg.Raw("<g transform=\"translate(18 " + Num(middleY) + ") rotate(-90)\" text-anchor=\"middle\">\n");
    svg.Text(0, Baseline(0, fontSize), "error (px): setting − test length");
    svg.Raw("</g>\n");
    svg.Text(left + plotWidth / 2, Baseline(height - 14, fontSize), "condition", "text-anchor=\"middle\"");

    // The zero line: no illusion.
    svg.Raw("<g stroke=\"" + std::string(kZeroLineColour) + "\" stroke-width=\"1.5\">\n");
    svg.Line(left, y(0), right, y(0));
    svg.Raw("</g>\n");

    // Legend, top right.
    const double legendY = 20;
    svg.Raw("<g fill=\"" + std::string(kUpperColour) + "\">\n");
    svg.Circle(width - 200 + markRadius, legendY, markRadius);
    svg.Raw("</g>\n<g fill=\"" + std::string(kLowerColour) + "\">\n");
    svg.Square(width - 100 + markRadius, legendY, markRadius);
    svg.Raw("</g>\n");
    svg.Text(width - 200 + 18, Baseline(legendY, fontSize), "upper bar");
    svg.Text(width - 100 + 18, Baseline(legendY, fontSize), "lower bar");

    // One band per condition: its label below, the upper mark left, the lower right.
    const std::size_t n = std::max<std::size_t>(data.labels.size(), 1);
    const double band = plotWidth / static_cast<double>(n);
    const double labelSize = data.labels.size() > 6 ? smallSize : fontSize;
    const double lineHeight = labelSize * 1.2;
    auto centreOf = [&](std::size_t c) { return left + band * (static_cast<double>(c) + 0.5); };
    svg.Raw("<g text-anchor=\"middle\" font-size=\"" + Num(labelSize) + "\">\n");
    for (std::size_t c = 0; c < data.labels.size(); ++c) {
        const auto lines = Wrapped(data.labels[c], band - 4, labelSize, 3);
        for (std::size_t i = 0; i < lines.size(); ++i)
            svg.Text(centreOf(c), bottom + 6 + labelSize + lineHeight * static_cast<double>(i), lines[i]);
    }
    svg.Raw("</g>\n");
    const double offset = std::min(band * 0.18, 40.0);
    for (std::size_t b = 0; b < 2; ++b) {
        const std::string colour = std::string(b == 0 ? kUpperColour : kLowerColour);
        const double side = b == 0 ? -offset : offset;
        svg.Raw("<g stroke=\"" + colour + "\" stroke-width=\"2\" fill=\"none\">\n");
        for (std::size_t c = 0; c < data.marks.size() && c < data.labels.size(); ++c) {
            const PlotMark& m = data.marks[c][b];
            if (!std::isfinite(m.mean) || !std::isfinite(m.low) || !std::isfinite(m.high)) continue;
            const double x = centreOf(c) + side;
            svg.Line(x, y(m.low), x, y(m.high));
            svg.Line(x - 6, y(m.low), x + 6, y(m.low));
            svg.Line(x - 6, y(m.high), x + 6, y(m.high));
        }
        svg.Raw("</g>\n<g fill=\"" + colour + "\">\n");
        for (std::size_t c = 0; c < data.marks.size() && c < data.labels.size(); ++c) {
            const PlotMark& m = data.marks[c][b];
            if (!std::isfinite(m.mean)) continue;
            const double x = centreOf(c) + side;
            if (b == 0) svg.Circle(x, y(m.mean), markRadius);
            else svg.Square(x, y(m.mean), markRadius);
        }
        svg.Raw("</g>\n");
    }
    return svg.Take();
}

}  // namespace

std::string PlotSvg(const PlotData& data) {
    return SvgStart(kPlotWidth, kPlotHeight, "ponzo-report: signed error per condition") + AdjustmentBody(data) +
           "</svg>\n";
}

namespace {

// The tracks the panels show.
std::vector<const ChoiceRow*> PanelRows(const Summary& summary) {
    const bool pooled = summary.choiceParticipants.size() >= 2;
    std::vector<const ChoiceRow*> rows;
    for (const ChoiceRow& row : summary.choiceRows)
        if (row.pooled == pooled) rows.push_back(&row);
    return rows;
}

// One track's panel with its top left corner at (x0, y0).
void ChoicePanel(Svg& svg, const Summary& summary, const ChoiceRow& row, double x0, double y0) {
    constexpr double fontSize = 12, smallSize = 11;
    const double left = x0 + 46, right = x0 + kPanelWidth - 14, top = y0 + 46, bottom = y0 + kPanelHeight - 40;
    const ChoiceFit& fit = row.fit;
    // d from the lowest to the highest shown, the PSE's interval within, widened by a step.
    Span span;
    for (const Level& l : fit.levels) span.Take(l.d);
    if (fit.fitted)
        for (const double v : {fit.mu.low, fit.mu.high, fit.f.mu}) span.Take(v);
    auto [lo, hi] = span.Widened();
    const Step step = NiceStep(hi - lo, 5);
    const long firstTick = static_cast<long>(std::floor(lo / step.size));
    const long lastTick = static_cast<long>(std::ceil(hi / step.size));
    lo = static_cast<double>(firstTick) * step.size;
    hi = static_cast<double>(lastTick) * step.size;
    const auto x = [&](double d) { return left + (d - lo) / (hi - lo) * (right - left); };
    const auto y = [&](double p) { return bottom - p * (bottom - top); };

    std::string title = summary.conditions[row.condition].label + ", " + std::string(BarName(row.bar));
    if (!row.pooled) title += ", " + row.participant;
    else title += ", " + std::to_string(summary.choiceParticipants.size()) + " participants";
    const auto lines = Wrapped(title, kPanelWidth - 20, fontSize, 1);
    svg.Text(x0 + 10, Baseline(y0 + 14, fontSize), lines.front(), "font-weight=\"bold\"");

    // The grid at 0, 0.5 and 1, the d ticks, the axes.
    svg.Raw("<g stroke=\"" + std::string(kGridColour) + "\" stroke-width=\"1\">\n");
    for (const double p : {0.0, 0.25, 0.5, 0.75, 1.0}) svg.Line(left, y(p), right, y(p));
    for (long k = firstTick; k <= lastTick; ++k) {
        const double v = static_cast<double>(k) * step.size;
        svg.Line(x(v), top, x(v), bottom);
    }
    svg.Raw("</g>\n<g font-size=\"" + Num(smallSize) + "\" text-anchor=\"end\">\n");
    for (const double p : {0.0, 0.5, 1.0}) svg.Text(left - 5, Baseline(y(p), smallSize), FormatNumber(p, 1));
    svg.Raw("</g>\n<g font-size=\"" + Num(smallSize) + "\" text-anchor=\"middle\">\n");
    for (long k = firstTick; k <= lastTick; ++k) {
        const double v = static_cast<double>(k) * step.size;
        svg.Text(x(v), bottom + 4 + smallSize, FormatNumber(k == 0 ? 0.0 : v, step.decimals));
    }
    svg.Text((left + right) / 2, bottom + 8 + 2 * smallSize, "d (px): comparison − test length");
    svg.Raw("</g>\n<g stroke=\"#000000\" stroke-width=\"1\">\n");
    svg.Line(left, bottom, left, top);
    svg.Line(left, bottom, right, bottom);
    svg.Raw("</g>\n");
    // No illusion: d = 0.
    if (lo < 0 && hi > 0) {
        svg.Raw("<g stroke=\"" + std::string(kZeroLineColour) + "\" stroke-width=\"1\" stroke-dasharray=\"4 3\">\n");
        svg.Line(x(0), top, x(0), bottom);
        svg.Raw("</g>\n");
    }

    const std::string colour(row.bar == Bar::Upper ? kUpperColour : kLowerColour);
    if (fit.fitted) {
        // The fitted function, 120 straight pieces across the panel.
        std::string points;
        constexpr int pieces = 120;
        for (int i = 0; i <= pieces; ++i) {
            const double d = lo + (hi - lo) * i / pieces;
            points += (i ? " " : "") + Num(x(d)) + "," + Num(y(LongerProbability(fit.f, d)));
        }
        svg.Raw("<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\" points=\"" + points + "\"/>\n");
        // The PSE and its interval at one half.
        svg.Raw("<g stroke=\"#000000\" stroke-width=\"2\">\n");
        svg.Line(x(fit.mu.low), y(0.5), x(fit.mu.high), y(0.5));
        svg.Line(x(fit.mu.low), y(0.5) - 5, x(fit.mu.low), y(0.5) + 5);
        svg.Line(x(fit.mu.high), y(0.5) - 5, x(fit.mu.high), y(0.5) + 5);
        svg.Line(x(fit.f.mu), y(0.5) - 9, x(fit.f.mu), y(0.5) + 9);
        svg.Raw("</g>\n");
        svg.Text(x0 + 10, Baseline(y0 + 31, smallSize),
                 "PSE " + FormatNumber(fit.f.mu, 2, true) + " [" + FormatNumber(fit.mu.low, 2, true) + ", " +
                     FormatNumber(fit.mu.high, 2, true) + "], σ " + FormatNumber(fit.f.sigma, 2) +
                     (fit.note.empty() ? "" : " (at a bound)"),
                 "font-size=\"" + Num(smallSize) + "\"");
    } else {
        const auto note = Wrapped("not fitted: " + fit.note, right - left - 8, smallSize, 3);
        for (std::size_t i = 0; i < note.size(); ++i)
            svg.Text(left + 6, Baseline(top + 8 + 1.2 * smallSize * static_cast<double>(i), smallSize), note[i],
                     "font-size=\"" + Num(smallSize) + "\"");
    }
    // The answers: area by their number, the most answered d at a radius of 7.
    long most = 1;
    for (const Level& l : fit.levels) most = std::max(most, l.n);
    svg.Raw("<g fill=\"" + colour + "\" fill-opacity=\"0.6\" stroke=\"" + colour + "\">\n");
    for (const Level& l : fit.levels) {
        const double share = static_cast<double>(l.n) / static_cast<double>(most);
        // std::sqrt is correctly rounded on every system, as IEEE 754 asks.
        const double r = 1.5 + 5.5 * std::sqrt(share);
        svg.Circle(x(l.d), y(static_cast<double>(l.longer) / static_cast<double>(l.n)), r);
    }
    svg.Raw("</g>\n");
}

}  // namespace

std::string ReportSvg(const Summary& summary) {
    const PlotData adjustment = MakePlotData(summary);
    if (summary.choiceRows.empty()) return PlotSvg(adjustment);
    const bool withAdjustment = !summary.rows.empty();
    const std::vector<const ChoiceRow*> rows = PanelRows(summary);
    const std::size_t panelRows = (rows.size() + kPanelsPerRow - 1) / kPanelsPerRow;
    constexpr double heading = 80;
    const double above = withAdjustment ? kPlotHeight : 0;
    const double height = above + heading + static_cast<double>(panelRows) * kPanelHeight + 10;
    Svg svg;
    svg.Raw(SvgStart(kPlotWidth, height,
                     withAdjustment ? "ponzo-report: signed error per condition; forced-choice fits per track"
                                    : "ponzo-report: forced-choice fits per track"));
    if (withAdjustment) svg.Raw(AdjustmentBody(adjustment));
    svg.Text(10, Baseline(above + 21, 18), "Forced choice: proportion \"longer\" and the fitted function per track",
             "font-size=\"18\" font-weight=\"bold\"");
    const std::string caption =
        std::string(summary.choiceParticipants.size() >= 2 ? "All participants' answers pooled; " : "") +
        "points: the answers at each d (area by their number); curve: the fit; black bar: the PSE's 95% interval (" +
        std::to_string(summary.bootstrap) + " bootstrap resamples)";
    const auto captionLines = Wrapped(caption, kPlotWidth - 20, 12, 2);
    for (std::size_t i = 0; i < captionLines.size(); ++i)
        svg.Text(10, Baseline(above + 46 + 15 * static_cast<double>(i), 12), captionLines[i], "font-size=\"12\"");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x0 = static_cast<double>(i % kPanelsPerRow) * kPanelWidth;
        const double y0 = above + heading + static_cast<double>(i / kPanelsPerRow) * kPanelHeight;
        ChoicePanel(svg, summary, *rows[i], x0, y0);
    }
    svg.Raw("</svg>\n");
    return svg.Take();
}

}  // namespace ponzo::report
