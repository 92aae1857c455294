/*
 * Runs a forced-choice session as a loop: a trial is put up, both views report that they have
 * painted, an answer is recorded, and the next trial or the end follows. shownAt_ is the gate
 * between these steps: while it is empty answers are dropped, and once set it is the start of the
 * response time. finishing_ and closed_ are set once and never cleared, and either one stops
 * further answers.
 */
#include "window/forced_choice_driver.h"

#include "core/convert.h"
#include "session/naming.h"
#include "session/recorder.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/guard.h"
#include "window/session_texts.h"

namespace ponzo {

ChoiceStimulus ChoiceStimulusOf(const session::ChoiceTrial& trial) {
    const auto text = [&](Parameter p) { return trial.parameters[static_cast<std::size_t>(p)]; };
    ChoiceStimulus s;
    s.test.diameter = text(Parameter::Diameter);
    s.test.inducerGrey = text(Parameter::InducerGrey);
    s.test.backgroundGrey = text(Parameter::BackgroundGrey);
    s.test.kind = ParseInteger(text(Parameter::Kind));
    s.testLength = trial.testLength;
    s.upperRow = ParseInteger(text(Parameter::UpperRow));
    s.lowerRow = ParseInteger(text(Parameter::LowerRow));
    s.comparison.upperRow = text(Parameter::UpperRow);
    s.comparison.lowerRow = text(Parameter::LowerRow);
    s.comparison.backgroundGrey = text(Parameter::BackgroundGrey);
    // Asked about the upper bar at comparisonLength 210, the trial gets upperLength "210" and
    // lowerLength "0".
    const bool upper = trial.bar == forced_choice::Bar::Upper;
    const std::string asked = std::to_string(trial.comparisonLength);
    // A bar of length 0 draws no pixel: its row is background.
    s.comparison.upperLength = upper ? asked : "0";
    s.comparison.lowerLength = upper ? "0" : asked;
    s.bar = trial.bar;
    s.d = trial.d;
    return s;
}

void PaintChoiceStimulus(Canvas& test, Canvas& comparison, const ChoiceStimulus& s) {
    PaintTestStimulus(test, s.testLength, s.upperRow, s.lowerRow, s.test);
    PaintComparisonStimulus(comparison, s.comparison);
}


void ForcedChoiceDriver::Start() {
    ShowSessionDataFile();
    // A session can be complete before it starts here, so this is checked before a current trial
    // is asked for.
    if (session_.Done()) {
        FinishSession();
        return;
    }
    ShowCurrentTrial();
}

void ForcedChoiceDriver::ShowCurrentTrial() {
    // Cleared before the port shows the trial: a paint reported from within ShowTrial then counts
    // for the new trial. Cleared afterwards, that report would be lost and answers could stay
    // blocked.
    painted_[0] = painted_[1] = false;
    shownAt_.reset();
    // The fields show the trial's condition, as in an adjustment session, set without
    // the events of a next trial.
    const session::ChoiceTrial trial = session_.CurrentChoice();
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) {
        const ParameterInfo& info = kParameters[i];
        if (info.id == Parameter::Kind)
            port_.SetKindSilently(ParseInteger(trial.parameters[i]));
        else
            port_.SetFieldSilently(ComponentNamed(info.field), trial.parameters[i]);
    }
    port_.SetCaption(ProgressCaption(session_));
    port_.ShowTrial(ChoiceStimulusOf(trial));
}

void ForcedChoiceDriver::ViewPainted(int view) {
    // Once both views have painted, later repaints leave the start alone: painted at 100 ms and
    // 116 ms, the trial starts at 116 whatever is redrawn afterwards.
    if (view < 0 || view > 1 || shownAt_) return;
    painted_[view] = true;
    if (painted_[0] && painted_[1]) shownAt_ = now_();
}

bool ForcedChoiceDriver::KeyPressed(const KeyPress& key) {
    const auto answer = ChoiceAnswerFor(key);
    if (!answer) return false;
    // The key counts as used even when Answer drops it for coming too early.
    Answer(*answer);
    return true;
}

void ForcedChoiceDriver::Answer(bool longer) {
    // Only an answer to a trial the observer has seen counts: a key typed ahead
    // of the picture would be no judgement of it.
    if (finishing_ || closed_ || !shownAt_) return;
    // Taken before the row is written, so that the writing adds nothing to the response time.
    // Fractions are cut: 431.9 ms gives 431.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - *shownAt_).count();
    if (!session_.Answer(longer, ms, session::LocalStamp(std::chrono::system_clock::now()).iso)) ReportWriteFailure();
    if (session_.Done()) {
        FinishSession();
        return;
    }
    ShowCurrentTrial();
}

void ForcedChoiceDriver::WindowClosing() {
    // Set before any box is shown, so a second close arriving meanwhile does not flush or report
    // again.
    if (closed_) return;
    closed_ = true;
    const session::Closing closing = session::FlushOrRescue(session_, session::TrialRecorder::RescueFolders());
    if (!closing.written) ShowErrorBox(ClosingFailureText(closing));
}

void ForcedChoiceDriver::FinishSession() {
    if (finishing_) return;
    finishing_ = true;
    port_.SetCaption(ProgressCaption(session_));
    SessionFront::FinishSession([this] { return session_.Flush(); });
}

}  // namespace ponzo
