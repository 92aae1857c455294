#pragma once
// The experiment's handlers: next trial, comparison painting, spinner changes,
// showing and hiding the values, saving. They read every value from the controls
// when they need it and call one another directly; an error (an exception) ends
// the handler and every handler up the chain, leaving done what was done.
#include <cstdint>
#include <functional>
#include <string>

namespace ponzo {

class Canvas;
class Raster;

enum class Field { Edit1, Edit2, Edit3, Edit5, Edit6, Edit7, Edit8 };
enum class Spinner { SpinEdit1, SpinEdit2 };

// What started a next trial.
enum class NextTrialCause { Start, Button, Background, Kind };

inline constexpr int kHiddenSpinnerWidth = 21;
inline constexpr int kShownSpinnerWidth = 70;

// What the handlers need of the window. The window implements it with widgets;
// tests with plain values.
class FormControls {
public:
    virtual ~FormControls() = default;
    virtual std::string FieldText(Field field) const = 0;
    virtual std::string SpinnerText(Spinner spinner) const = 0;
    // Replaces the spinner's text without running its change handler.
    virtual void SetSpinnerTextSilently(Spinner spinner, const std::string& text) = 0;
    virtual void SetSpinnerWidth(Spinner spinner, int width) = 0;
    virtual int KindIndex() const = 0;  // -1 when no item is selected
    // The canvases, to paint on.
    virtual Canvas& TestCanvas() = 0;         // Image1
    virtual Canvas& ComparisonCanvas() = 0;   // Image2
    virtual const Raster& TestRaster() const = 0;  // Image1's pixels, as saved
    virtual void FocusSpinEdit1() = 0;        // active control, whole text selected
    virtual void FocusButton1() = 0;
};

class TrialCycle {
public:
    explicit TrialCycle(FormControls& form) : form_(form) {}

    void FormCreate() { NextTrial(NextTrialCause::Start, true); }
    // The next trial. focusAfter = false keeps the focus where it is; the background
    // field's own change uses that so a grey level of several digits can be typed.
    void Button1Click(bool focusAfter = true) { NextTrial(NextTrialCause::Button, focusAfter); }
    void Button2Click();  // the comparison painting
    void SpinEdit1Change() { Button2Click(); }
    void SpinEdit2Change() { Button2Click(); }
    void RadioGroup1Click() { NextTrial(NextTrialCause::Kind, true); }
    void Edit6Change() { NextTrial(NextTrialCause::Background, false); }
    void Button3Click();  // save the test stimulus to the path in Edit3
    void Button4Click();  // show the values
    void Button5Click();  // hide the values

    void PaintTestStimulus(std::int32_t L, std::int32_t ya, std::int32_t yb);

    // Sets a spinner's value; when its text changes, its change handler runs now.
    void SetSpinnerValue(Spinner spinner, std::int32_t value);
    // One step of an arrow key or arrow button.
    void StepSpinner(Spinner spinner, std::int32_t delta);
    void SpinnerChanged(Spinner spinner);

    // Told after each painting that ran to its end.
    std::function<void()> onTestPainted;
    std::function<void()> onComparisonPainted;
    // For a session: told before a next trial reads its fields (false: it does not
    // run), once it has read the bar length and rows and is about to change the
    // window, after it (completed, or stopped by an error), of every change of a
    // spinner's text, before the comparison is painted, and when the values are shown.
    std::function<bool(NextTrialCause)> beforeNextTrial;
    std::function<void()> onFieldsRead;
    std::function<void(bool completed)> afterNextTrial;
    std::function<void(Spinner)> onSpinnerChanged;
    std::function<void()> onValuesShown;

private:
    void NextTrial(NextTrialCause cause, bool focusAfter);
    void RunNextTrial(bool focusAfter);

    FormControls& form_;
};

}  // namespace ponzo
