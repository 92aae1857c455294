#pragma once
#include <QImage>
#include <QWidget>
#include <memory>

#include "stimulus/canvas.h"

namespace ponzo {

// Shows a stimulus raster unscaled: one raster pixel is one physical screen pixel,
// whatever the display's scaling.
class ImageView : public QWidget {
public:
    ImageView(const Raster& raster, QWidget* parent);

    // Takes the raster's current pixels; repaints only when they changed, so a
    // spinner step redraws the comparison view alone.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Raster& raster_;
    std::unique_ptr<Raster> shown_;  // the pixels the view holds now
    QImage image_;                   // the same in the screen's own 32-bit format
};

}  // namespace ponzo
