/*
 * Runs a trial by reading the controls' text, setting both spinners to one length and painting the
 * test and comparison stimuli. NextTrial puts the session's hooks around RunNextTrial. A changed
 * spinner leads through SpinnerChanged to Button2Click, so the comparison is painted while the
 * spinners are still being set.
 */
#include "procedure/trial_cycle.h"

#include "core/convert.h"
#include "export/save.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace ponzo {

// A refusal by beforeNextTrial also skips afterNextTrial. Once a trial has begun, the hook hears
// how it ended, and an error still travels on to the caller.
void TrialCycle::NextTrial(NextTrialCause cause, bool focusAfter) {
    if (beforeNextTrial && !beforeNextTrial(cause)) return;
    if (!afterNextTrial) return RunNextTrial(focusAfter);
    try {
        RunNextTrial(focusAfter);
    } catch (...) {
        afterNextTrial(false);
        throw;
    }
    // Outside the try, so an exception from this hook does not call it again with false.
    afterNextTrial(true);
}

void TrialCycle::RunNextTrial(bool focusAfter) {
    const std::int32_t L = ParseInteger(form_.FieldText(Field::Edit2));
    const std::int32_t ya = ParseInteger(form_.FieldText(Field::Edit7));
    const std::int32_t yb = ParseInteger(form_.FieldText(Field::Edit8));
    if (onFieldsRead) onFieldsRead();
    form_.SetSpinnerWidth(Spinner::SpinEdit1, kHiddenSpinnerWidth);
    form_.SetSpinnerWidth(Spinner::SpinEdit2, kHiddenSpinnerWidth);
    SetSpinnerValue(Spinner::SpinEdit1, L);
    SetSpinnerValue(Spinner::SpinEdit2, L);
    PaintTestStimulus(L, ya, yb);
    // Needed when both spinners already read L, since SetSpinnerValue then returns without
    // painting. From 80 and 120 to L = 100, the comparison is painted at 100/120, at 100/100, and
    // once more here.
    Button2Click();
    if (focusAfter) form_.FocusSpinEdit1();
}

void TrialCycle::PaintTestStimulus(std::int32_t L, std::int32_t ya, std::int32_t yb) {
    TestStimulusFields fields;
    fields.diameter = form_.FieldText(Field::Edit1);
    fields.inducerGrey = form_.FieldText(Field::Edit5);
    fields.backgroundGrey = form_.FieldText(Field::Edit6);
    fields.kind = form_.KindIndex();
    // The qualifier is needed: the member of the same name hides the free function.
    ponzo::PaintTestStimulus(form_.TestCanvas(), L, ya, yb, fields);
    if (onTestPainted) onTestPainted();
}

void TrialCycle::Button2Click() {
    ComparisonFields fields;
    fields.upperRow = form_.FieldText(Field::Edit7);
    fields.lowerRow = form_.FieldText(Field::Edit8);
    fields.backgroundGrey = form_.FieldText(Field::Edit6);
    fields.upperLength = form_.SpinnerText(Spinner::SpinEdit1);
    fields.lowerLength = form_.SpinnerText(Spinner::SpinEdit2);
    PaintComparisonStimulus(form_.ComparisonCanvas(), fields);
    if (onComparisonPainted) onComparisonPainted();
}

void TrialCycle::SpinnerChanged(Spinner spinner) {
    // Told before painting, so the change is reported even if the painting throws.
    if (onSpinnerChanged) onSpinnerChanged(spinner);
    if (spinner == Spinner::SpinEdit1)
        SpinEdit1Change();
    else
        SpinEdit2Change();
}

void TrialCycle::SetSpinnerValue(Spinner spinner, std::int32_t value) {
    // The same number written differently (a typed 0100) is still a change.
    const std::string text = SpinnerText(value);
    if (form_.SpinnerText(spinner) == text) return;
    // Set silently because SpinnerChanged follows; otherwise the handler would run twice.
    form_.SetSpinnerTextSilently(spinner, text);
    SpinnerChanged(spinner);
}

void TrialCycle::StepSpinner(Spinner spinner, std::int32_t delta) {
    SetSpinnerValue(spinner, SteppedSpinnerValue(SpinnerValue(form_.SpinnerText(spinner)), delta));
}

void TrialCycle::Button3Click() {
    // If saving throws, the focus stays where it was.
    SaveBmp(form_.TestRaster(), form_.FieldText(Field::Edit3));
    form_.FocusButton1();
}

void TrialCycle::Button4Click() {
    form_.SetSpinnerWidth(Spinner::SpinEdit1, kShownSpinnerWidth);
    form_.SetSpinnerWidth(Spinner::SpinEdit2, kShownSpinnerWidth);
    if (onValuesShown) onValuesShown();
}

void TrialCycle::Button5Click() {
    form_.SetSpinnerWidth(Spinner::SpinEdit1, kHiddenSpinnerWidth);
    form_.SetSpinnerWidth(Spinner::SpinEdit2, kHiddenSpinnerWidth);
}

}  // namespace ponzo
