#pragma once
// --show: the report's plot above its table in one window.
#include <QWidget>
#include <memory>

#include "report/plot.h"
#include "report/table.h"

namespace ponzo::report {

class PlotView : public QWidget {
public:
    explicit PlotView(PlotData data, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kPlotWidth, kPlotHeight}; }
    const PlotData& Data() const { return data_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlotData data_;
};

// The window, not yet shown.
std::unique_ptr<QWidget> MakeReportWindow(const Summary& summary);

}  // namespace ponzo::report
