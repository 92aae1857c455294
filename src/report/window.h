#pragma once
// --show: the report's plot above its table in one window.
#include <QByteArray>
#include <QSvgRenderer>
#include <QWidget>
#include <memory>
#include <string>

#include "report/summary.h"

namespace ponzo::report {

// The plot's SVG, scaled to the widget with its proportions kept.
class PlotView : public QWidget {
public:
    explicit PlotView(const std::string& svg, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QByteArray& Svg() const { return svg_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray svg_;
    QSvgRenderer renderer_;
};

// The window, not yet shown.
std::unique_ptr<QWidget> MakeReportWindow(const Summary& summary, const std::string& svg);

}  // namespace ponzo::report
