#pragma once
// What both windows' Form1 hold alike: the two rasters, their canvases, the trial
// cycle that paints on them, and the session the window runs, if any. A toolkit's
// window adds its controls, the port a session needs, and says how a view learns
// that its raster was painted on; it forwards to the session the few events that
// the trial cycle does not see.
#include <memory>

#include "procedure/trial_cycle.h"
#include "session/session.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/key_policy.h"
#include "window/session_front.h"

namespace ponzo {

class ForcedChoiceDriver;
class SessionDriver;

class WindowForm : public FormControls, protected WindowPort {
public:
    WindowForm();
    ~WindowForm();
    WindowForm(const WindowForm&) = delete;
    WindowForm& operator=(const WindowForm&) = delete;

    TrialCycle& Trial() { return trial_; }
    // Makes the window the session's, before RunFormCreate. An adjustment session
    // follows the trial cycle; a forced-choice session holds the window: the
    // controls run nothing, and its own trials show instead of the cycle's.
    void AttachSession(session::Session& session);
    // Runs the start-up trial, or shows a forced-choice session's first; an error is
    // shown and start-up goes on.
    void RunFormCreate();

    // What a control's event runs, nothing while a forced-choice session holds the
    // window: a button's click, a field's change, the kind's choice (Close is the
    // toolkit's own), through the guard; a spinner's change and step, from within the
    // spinner's own guarded entry.
    void RunControlAction(Action action);
    void SpinnerChanged(Spinner spinner);
    void StepSpinner(Spinner spinner, int delta);

    // The events a session follows that the trial cycle does not see: a view (0 test,
    // 1 comparison) painted on the screen; the background field's text final (Enter,
    // or the focus went to another control of the window); the window closing; a key
    // pressed anywhere in the window, true when it was a forced-choice answer (the
    // window then does nothing else with it).
    void ViewPainted(int view);
    void BackgroundSettled();
    void WindowClosing();
    bool KeyPressed(const KeyPress& key);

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
    // Repaints the views whose rasters were painted on since.
    virtual void UpdateViews() = 0;

protected:
    // View 0 (test) or 1 (comparison) is about to be painted on.
    virtual void MarkPainted(int view) = 0;
    const Raster& RasterOf(int view) const { return rasters_[view]; }
    TrialCycle trial_{*this};

private:
    void ShowTrial(const ChoiceStimulus& stimulus) override;

    Raster rasters_[2];
    Canvas canvases_[2]{Canvas(rasters_[0]), Canvas(rasters_[1])};
    std::unique_ptr<SessionDriver> adjustment_;
    std::unique_ptr<ForcedChoiceDriver> choice_;
};

}  // namespace ponzo
