/*
 * Turns a finished summary and its SVG into one widget tree: a text label on top, then a splitter
 * with the plot over a grid of cells. The SVG is loaded once, when the plot widget is made, and
 * drawn afresh at each paint; the grid is filled once and does not follow later changes to the
 * summary. The caller owns the returned window, and Qt's parent links make the window own what is
 * inside it.
 */
#include "report/window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "report/plot_svg.h"
#include "report/table.h"

namespace ponzo::report {

// svg_ is declared before renderer_, so the bytes exist by the time the renderer loads them;
// swapping the two members would break that.
PlotView::PlotView(const std::string& svg, QWidget* parent)
    : QWidget(parent), svg_(QByteArray::fromStdString(svg)), renderer_(svg_) {
    setObjectName("plot");
    setMinimumSize(480, 320);
}

QSize PlotView::sizeHint() const { return {kPlotWidth, kPlotHeight}; }

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The tighter side sets the scale and the other is centred: a widget twice as wide as the plot
    // but equally high gives scale 1, with half a plot width blank on either side.
    const double scale = std::min(width() / double(kPlotWidth), height() / double(kPlotHeight));
    const QSizeF size(kPlotWidth * scale, kPlotHeight * scale);
    renderer_.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

std::unique_ptr<QWidget> MakeReportWindow(const Summary& summary, const std::string& svg) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("ponzo-report");
    auto* layout = new QVBoxLayout(window.get());
    auto* preamble = new QLabel(QString::fromStdString(FormatPreamble(summary)).trimmed());
    preamble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preamble);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new PlotView(svg));
    const TableCells cells = MakeTable(summary);
    auto* table = new QTableWidget(static_cast<int>(cells.rows.size()), static_cast<int>(cells.titles.size()));
    table->setObjectName("table");
    for (int c = 0; c < table->columnCount(); ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(cells.titles[c])));
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            // The column count comes from the titles, so a row with fewer cells than titles would
            // be read past its end.
            auto* item = new QTableWidgetItem(QString::fromStdString(cells.rows[r][c]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (cells.rightAligned[c]) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    splitter->addWidget(table);
    layout->addWidget(splitter);
    window->resize(kPlotWidth + 40, kPlotHeight + 320);
    return window;
}

}  // namespace ponzo::report
