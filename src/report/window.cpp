/*
 * Builds the report window from a finished Summary and the plot's SVG text. The preamble sits on
 * top, and below it a splitter stacks the plot over one or two tables. The cells come from the
 * same MakeTable and MakeChoiceTable as the terminal report, so both show the same figures.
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

// renderer_ loads from svg_, so svg_ has to be declared before it in the class: members are
// initialised in that order.
PlotView::PlotView(const std::string& svg, QWidget* parent)
    : QWidget(parent), svg_(QByteArray::fromStdString(svg)), renderer_(svg_) {
    setObjectName("plot");
    setMinimumSize(480, 320);
}

QSize PlotView::sizeHint() const { return renderer_.viewBoxF().size().toSize(); }

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Scaled to fit, its proportions kept: forced-choice panels make it taller.
    const QSizeF box = renderer_.viewBoxF().size();
    // The smaller ratio makes both sides fit. A box of 800 by 400 in a 960 by 600 widget gives
    // min(1.2, 1.5) = 1.2, hence 960 by 480, centred with 60 white pixels above and below.
    const double scale = std::min(width() / box.width(), height() / box.height());
    const QSizeF size(box.width() * scale, box.height() * scale);
    renderer_.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

namespace {

// Returns a table without a parent; the splitter it is added to takes ownership. Rows need a cell
// for each title, as both are indexed by column.
QTableWidget* TableOf(const TableCells& cells, const char* name) {
    auto* table = new QTableWidget(static_cast<int>(cells.rows.size()), static_cast<int>(cells.titles.size()));
    table->setObjectName(name);
    for (int c = 0; c < table->columnCount(); ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(cells.titles[c])));
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells.rows[r][c]));
            // Leaving out the editable flag lets cells be selected but not typed into.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (cells.rightAligned[c]) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->verticalHeader()->hide();
    // Comes after the cells are filled, since the widths are taken from their contents.
    table->resizeColumnsToContents();
    return table;
}

}  // namespace

// The caller owns the window, and the window owns the rest through Qt's parent links, so the plain
// new calls need no delete.
std::unique_ptr<QWidget> MakeReportWindow(const Summary& summary, const std::string& svg) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("ponzo-report");
    auto* layout = new QVBoxLayout(window.get());
    auto* preamble = new QLabel(QString::fromStdString(FormatPreamble(summary)).trimmed());
    preamble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preamble);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new PlotView(svg));
    // The adjustment's table, the forced-choice tracks' below it, each where there is one.
    if (!summary.rows.empty() || summary.choiceRows.empty()) splitter->addWidget(TableOf(MakeTable(summary), "table"));
    if (!summary.choiceRows.empty()) splitter->addWidget(TableOf(MakeChoiceTable(summary), "choice-table"));
    layout->addWidget(splitter);
    window->resize(kPlotWidth + 40, kPlotHeight + 320);
    return window;
}

}  // namespace ponzo::report
