/*
 * Computes a spinner's geometry, filters its typed text and runs its arrow presses. SpinnerControl
 * receives the toolkit's events, lets one ArrowPress per arrow decide, and has the SpinnerFront
 * carry out the result. User steps from arrows and keys both go through the front's Step, but only
 * a failed arrow step has a press to end.
 */
#include "window/spinner_model.h"

#include <algorithm>
#include <cstdint>

#include "core/convert.h"

namespace ponzo {
namespace {

bool Accepted(char32_t c) { return c < 0x20 || c == 0x7F || (c >= U'0' && c <= U'9') || c == U'+' || c == U'-'; }

}  // namespace

// For 336 x 37 the column is 32 high: the upper arrow takes rows 0 to 15, the lower one rows 15 to
// 31, sharing row 15.
SpinnerLayout ArrangeSpinner(int width, int height) {
    const int column = height - 5;
    const int upHeight = column / 2;
    const int downTop = upHeight - 1;
    return {{0, 0, std::max(0, width - 21), height - 3},
            {width - 20, 0, kArrowWidth, upHeight},
            {width - 20, downTop, kArrowWidth, column - downTop}};
}

Box TriangleRow(int row, bool up, int width, int height, int shift) {
    const int left = (width - kTriangleWidth) / 2 + shift;
    const int top = (height - kTriangleHeight) / 2 + shift;
    // Half the row's width without its middle pixel: the up arrow's row 0 gives 0 (1 wide), its
    // row 3 gives 3 (7 wide); the down arrow runs the other way.
    const int half = up ? row : kTriangleHeight - 1 - row;
    return {left + kTriangleWidth / 2 - half, top + row, 2 * half + 1, 1};
}

bool SpinnerRefuses(std::u32string_view typed, std::u32string_view decimalPoint) {
    // Must come before the check of each character, as Accepted lets control characters through,
    // carriage return among them.
    if (typed.find(U'\r') != std::u32string_view::npos) return true;
    if (typed.empty() || (!decimalPoint.empty() && typed == decimalPoint)) return false;
    return !std::all_of(typed.begin(), typed.end(), Accepted);
}

std::optional<std::string> SteppedText(std::string_view text, int delta) {
    std::string next = SpinnerText(SteppedSpinnerValue(SpinnerValue(text), delta));
    if (next == text) return std::nullopt;
    return next;
}

int TextLeadIn(int area, int textWidth, int firstBlank) {
    if (area <= 0 || textWidth <= area) return 0;
    // An area of 40, a text of 42 and a blank of 3 give 2. The inner max keeps the upper bound
    // from falling below 0 for a negative blank, which std::clamp does not allow.
    return std::clamp(textWidth - area, 0, std::max(0, firstBlank));
}

bool SpinnerChanges::Edited(const std::u16string& now) {
    if (now == last_) return false;
    last_ = now;
    return true;
}

int ArrowPress::Press() {
    held_ = inside_ = true;
    // Only a new press clears the stop that a failed step left.
    stopped_ = false;
    return kRepeatDelayMs;
}

bool ArrowPress::Moved(bool over) {
    if (!held_ || over == inside_) return false;
    inside_ = over;
    return true;
}

int ArrowPress::Tick(bool& fire) const {
    fire = held_ && inside_ && !stopped_;
    // The interval is returned even when nothing fires, so the timer goes on while the pointer is
    // away.
    return kRepeatIntervalMs;
}

bool ArrowPress::Release(bool over) {
    const bool step = held_ && over && !stopped_;
    held_ = false;
    return step;
}

void ArrowPress::Stop() {
    stopped_ = true;
    held_ = false;
}

void SpinnerControl::ArrowPressed(SpinArrow arrow) {
    front_.FocusAndSelectAll();
    // The timer is the arrow's own rather than the toolkit's auto-repeat: its ticks
    // keep their rhythm while the pointer is away, so steps resume at the next tick
    // after it returns.
    front_.StartTimer(arrow, Press(arrow).Press());
    front_.ShowArrow(arrow, true);
}

void SpinnerControl::ArrowMoved(SpinArrow arrow, bool over) {
    if (Press(arrow).Moved(over)) front_.ShowArrow(arrow, Press(arrow).Pushed());
}

void SpinnerControl::ArrowTimer(SpinArrow arrow) {
    bool fire = false;
    // Restarted before the step, so that a failing step's PressEnded stops this timer; the other
    // order would start it again.
    front_.StartTimer(arrow, Press(arrow).Tick(fire));
    if (fire) Fire(arrow);
}

void SpinnerControl::ArrowReleased(SpinArrow arrow, bool over) {
    // The press is over before the step runs, so an ArrowLost caused by the step's error box finds
    // nothing held and returns.
    const bool step = Press(arrow).Release(over);
    front_.PressEnded(arrow);
    front_.ShowArrow(arrow, false);
    if (step) Fire(arrow);  // one more step on a release over the arrow
}

void SpinnerControl::ArrowLost(SpinArrow arrow) {
    if (!Press(arrow).Held()) return;
    Press(arrow).Release(false);
    front_.PressEnded(arrow);
    front_.ShowArrow(arrow, false);
}

void SpinnerControl::Fire(SpinArrow arrow) {
    if (front_.Step(arrow == SpinArrow::Up ? +1 : -1)) return;
    // The error has been shown; the user must press again to go on.
    Press(arrow).Stop();
    front_.PressEnded(arrow);
    front_.ShowArrow(arrow, false);
}

bool SpinnerControl::KeyPressed(const KeyPress& key) {
    const KeyEffect effect = KeyEffectFor(key, Focused::Spinner);
    if (effect != KeyEffect::StepUp && effect != KeyEffect::StepDown) return false;
    // The key counts as taken even when the step fails.
    front_.Step(effect == KeyEffect::StepUp ? +1 : -1);
    return true;
}

bool SpinnerControl::Refused(std::u32string_view typed, std::u32string_view decimalPoint) {
    if (!SpinnerRefuses(typed, decimalPoint)) return false;
    front_.Beep();
    return true;
}

void SpinnerControl::TextEdited(const std::u16string& now) {
    if (changes_.Edited(now)) front_.RunChange();
}

}  // namespace ponzo
