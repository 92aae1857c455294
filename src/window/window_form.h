#pragma once
// Form1 as both windows have it: the two rasters, their canvases, the trial cycle
// that paints on them, the session the window runs, if any, and every rule of the
// window that is not a toolkit call: which controls are made in which stacking
// order, where each stands at a layout's scale, what a click, an edit and a key do,
// where Tab goes, what a session sets, and the controls' account of themselves for
// the tests. A toolkit's window makes, places, reads and focuses its own controls
// when asked, and forwards their events here.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "procedure/trial_cycle.h"
#include "session/session.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/key_policy.h"
#include "window/spinner_model.h"
#include "window/session_front.h"

namespace ponzo {

class ForcedChoiceDriver;
class SessionDriver;

// One control of the window: its component's, or one of the kind's two items.
struct Control {
    const Component* component = nullptr;
    int item = -1;  // 0 or 1: that item of the radio group
    friend bool operator==(const Control&, const Control&) = default;
};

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
        stale_[0] = true;
        return canvases_[0];
    }
    Canvas& ComparisonCanvas() override {
        stale_[1] = true;
        return canvases_[1];
    }
    // Repaints the views whose rasters were painted on since, so that a spinner step
    // redraws the comparison view alone.
    void UpdateViews();

    // FormControls, over the toolkit's controls.
    std::string FieldText(Field field) const override { return Text({&ComponentOf(field)}); }
    std::string SpinnerText(Spinner spinner) const override { return Text({&ComponentOf(spinner)}); }
    void SetSpinnerTextSilently(Spinner spinner, const std::string& text) override {
        SetTextSilently(ComponentOf(spinner), text);
    }
    void FocusSpinEdit1() override { Focus({&ComponentOf(Spinner::SpinEdit1)}, false); }
    void FocusButton1() override { Focus({&ComponentNamed("Button1")}, false); }

protected:
    // Makes every control of the table, the controls first and then the labels and
    // images, which stand beneath them (a widened spinner covers the label beside
    // it), each with its caption in the window's language; then selects, silently,
    // the kind the parameter table starts with: building runs no handler.
    void Build();
    // Places every control at the scale: the table's places and sizes scaled, a
    // label as wide as its text (an English one no wider than its room), the data
    // file's label raised and shortened, the images 400 x 400 device pixels, the
    // spinners as wide as the handlers last made them.
    void Layout(const LayoutScale& scale);
    // The events of the controls: a button clicked (the close button closes the
    // window and runs nothing else); a key pressed with the focus on `at`, true when
    // it was taken here (a forced-choice answer, the window's own keys) and goes no
    // further.
    void Clicked(const Component& c);
    bool KeyDown(std::optional<Control> at, const KeyPress& press);
    // Every control's name, visibility, place (client pixels), text, the kind items'
    // checks and the focus, a line each, in the order they were made.
    std::string DumpControls() const;

    // What the window asks of its toolkit. Make: the control for c (any kind but the
    // save dialog), with its text; a radio group gets its items' captions too.
    virtual void Make(const Component& c, const std::string& text, const std::array<std::string, 2>& items) = 0;
    virtual void Place(Control c, const Box& box) = 0;
    virtual Box Bounds(Control c) const = 0;
    virtual bool Visible(Control c) const = 0;
    // The width of text in c's font at 96 dpi (captions are fitted at the table's
    // sizes), and as c lays its text out now.
    virtual int CaptionWidth(const Component& c, std::string_view text) const = 0;
    virtual int TextWidth(const Component& c, std::string_view text) = 0;
    // A control's text: a field's or spinner's contents, a caption, an item's.
    virtual std::string Text(Control c) const = 0;
    // Sets a label's, field's or spinner's text without any change handler running.
    virtual void SetTextSilently(const Component& c, const std::string& text) = 0;
    virtual void SetToolTip(const Component& c, const std::string& text) = 0;
    // Gives c the focus, an edit's whole text selected; byTab: Tab moved it there.
    virtual void Focus(Control c, bool byTab) = 0;
    virtual std::optional<Control> FocusedControl() const = 0;
    virtual bool CanFocus(Control c) const = 0;
    // Clicks a button, or chooses a kind item (nothing runs when it is chosen already).
    virtual void Click(Control c) = 0;

    // WindowPort: placed by the layout.
    void ShowDataFile(const std::string& fileName, const std::string& path) override;

    // View 0 (test) or 1 (comparison) shows its raster anew at the next paint.
    virtual void Repaint(int view) = 0;
    const Raster& RasterOf(int view) const { return rasters_[view]; }
    TrialCycle trial_{*this};

private:
    void ShowTrial(const ChoiceStimulus& stimulus) override;
    void SetFieldSilently(const Component& field, const std::string& text) override { SetTextSilently(field, text); }
    std::string CaptionOf(const Component& c, const char* japanese) const;
    void PlaceLabel(const Component& c);
    void MoveTab(bool backwards);

    std::vector<const Component*> made_;  // in the order they were made
    LayoutScale scale_;
    bool laidOut_ = false;
    std::string dataFileName_;  // Label32's whole text, once it names the data file

    Raster rasters_[2];
    bool stale_[2] = {false, false};  // painted on since the view last showed it
    Canvas canvases_[2]{Canvas(rasters_[0]), Canvas(rasters_[1])};
    std::unique_ptr<SessionDriver> adjustment_;
    std::unique_ptr<ForcedChoiceDriver> choice_;
};

}  // namespace ponzo
