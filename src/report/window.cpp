#include "report/window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ponzo::report {

PlotView::PlotView(PlotData plotData, QWidget* parent) : QWidget(parent), data_(std::move(plotData)) {
    setObjectName("plot");
    setMinimumSize(480, 320);
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPlot(painter, QRectF(rect()), data_);
}

std::unique_ptr<QWidget> MakeReportWindow(const Summary& summary) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("ponzo-report");
    auto* layout = new QVBoxLayout(window.get());
    auto* preamble = new QLabel(QString::fromStdString(FormatPreamble(summary)).trimmed());
    preamble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preamble);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new PlotView(MakePlotData(summary)));
    const TableCells cells = MakeTable(summary);
    auto* table = new QTableWidget(static_cast<int>(cells.rows.size()), static_cast<int>(cells.titles.size()));
    table->setObjectName("table");
    for (int c = 0; c < table->columnCount(); ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(cells.titles[c])));
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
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
