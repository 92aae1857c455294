#pragma once
// What both windows' Form1 hold alike: the two rasters, their canvases and the trial
// cycle that paints on them. A toolkit's window adds its controls and says how a view
// learns that its raster was painted on.
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"
#include "window/guard.h"

namespace ponzo {

class WindowForm : public FormControls {
public:
    WindowForm() = default;
    WindowForm(const WindowForm&) = delete;
    WindowForm& operator=(const WindowForm&) = delete;

    TrialCycle& Trial() { return trial_; }
    // Runs the start-up trial; an error is shown and start-up goes on.
    void RunFormCreate() {
        Guarded([this] { trial_.FormCreate(); });
    }
    const Raster& TestRaster() const override { return rasters_[0]; }
    const Raster& ComparisonRaster() const { return rasters_[1]; }

    // The canvases are handed out only to paint on: the view shows the new picture at
    // its next refresh, also when the painting stops half-way with an error.
    Canvas& TestCanvas() override {
        MarkPainted(0);
        return canvases_[0];
    }
    Canvas& ComparisonCanvas() override {
        MarkPainted(1);
        return canvases_[1];
    }

protected:
    // View 0 (test) or 1 (comparison) is about to be painted on.
    virtual void MarkPainted(int view) = 0;
    const Raster& RasterOf(int view) const { return rasters_[view]; }
    TrialCycle trial_{*this};

private:
    Raster rasters_[2];
    Canvas canvases_[2]{Canvas(rasters_[0]), Canvas(rasters_[1])};
};

}  // namespace ponzo
