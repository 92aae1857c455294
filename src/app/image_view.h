#pragma once
#include <QWidget>

#include "stimulus/canvas.h"

namespace ponzo {

// Shows a stimulus raster unscaled: one raster pixel is one physical screen pixel,
// whatever the display's scaling.
class ImageView : public QWidget {
public:
    ImageView(const Raster& raster, QWidget* parent);

    // The raster is about to be painted on: the next refresh repaints the view.
    void MarkPainted() { painted_ = true; }
    // Repaints the view when its raster was painted on since the last refresh, so
    // a spinner step redraws the comparison view alone.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Raster& raster_;
    bool painted_ = false;
};

}  // namespace ponzo
