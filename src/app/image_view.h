#pragma once
#include <QWidget>

#include "stimulus/canvas.h"

namespace ponzo {

// Shows a stimulus raster unscaled: one raster pixel is one physical screen pixel,
// whatever the display's scaling.
class ImageView : public QWidget {
public:
    ImageView(const Raster& raster, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Raster& raster_;
};

}  // namespace ponzo
