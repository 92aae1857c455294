/*
 * Passes the window's events to the driver AttachSession made, if it made one. A forced-choice
 * driver takes over start-up and keys, and the controls then run nothing; an adjustment driver
 * listens beside the trial cycle, which still runs. With no session both pointers stay null and
 * the cycle works alone. RunFormCreate picks its path by choice_, so AttachSession has to come
 * first.
 */
#include "window/window_form.h"

#include <utility>

#include "window/forced_choice_driver.h"
#include "window/guard.h"
#include "window/session_driver.h"

namespace ponzo {

// Defined here because destroying the unique_ptr members needs both drivers' complete types, which
// the header only declares.
WindowForm::WindowForm() = default;

// The drivers go before the cycle they hook into.
WindowForm::~WindowForm() = default;

void WindowForm::AttachSession(session::Session& session) {
    WindowPort& port = *this;
    if (session.ForcedChoice()) {
        choice_ = std::make_unique<ForcedChoiceDriver>(session, port);
        // The conditions and the bars are the procedure's: no field takes typing.
        for (const Component& c : Components())
            if (c.kind == ComponentKind::Edit || c.kind == ComponentKind::RadioGroup) SetReadOnly(c);
    } else {
        adjustment_ = std::make_unique<SessionDriver>(*this, trial_, session, port);
    }
}

void WindowForm::RunFormCreate() {
    Guarded([this] {
        if (choice_)
            choice_->Start();
        else
            trial_.FormCreate();
    });
}

void WindowForm::RunControlAction(Action action) {
    if (!choice_) Guarded([&] { RunAction(action, trial_); });
}

void WindowForm::SpinnerChanged(Spinner spinner) {
    if (!choice_) trial_.SpinnerChanged(spinner);
}

void WindowForm::StepSpinner(Spinner spinner, int delta) {
    if (!choice_) trial_.StepSpinner(spinner, delta);
}

void WindowForm::ViewPainted(int view) {
    if (adjustment_) adjustment_->ViewPainted(view);
    if (choice_) choice_->ViewPainted(view);
}

void WindowForm::BackgroundSettled() {
    if (adjustment_) adjustment_->BackgroundSettled();
}

void WindowForm::WindowClosing() {
    Guarded([this] {
        if (adjustment_) adjustment_->WindowClosing();
        if (choice_) choice_->WindowClosing();
    });
}

bool WindowForm::KeyPressed(const KeyPress& key) {
    // Stays false when the driver throws before answering, so the key goes on to the window's own
    // rules.
    bool answered = false;
    if (choice_) Guarded([&] { answered = choice_->KeyPressed(key); });
    return answered;
}

void WindowForm::UpdateViews() {
    // The flag is cleared before Repaint, so painting requested during the repaint marks the view
    // again.
    for (int view : {0, 1})
        if (std::exchange(stale_[view], false)) Repaint(view);
}

void WindowForm::ShowTrial(const ChoiceStimulus& stimulus) {
    PaintChoiceStimulus(TestCanvas(), ComparisonCanvas(), stimulus);
    UpdateViews();
}

}  // namespace ponzo
