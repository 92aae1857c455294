#pragma once
// The spinner without its toolkit: where its text and arrows sit for a given outer
// size, which typed characters it takes, when its text counts as changed, what a
// step makes of it, and how a press on an arrow steps and repeats. Each window's
// spinner creates its controls and forwards their events to a SpinnerControl,
// carrying out what it asks (a timer, a repaint, a beep, a step).
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "window/key_policy.h"

namespace ponzo {

inline constexpr int kSpinnerHeight = 37;
inline constexpr int kSpinnerBorder = 2;  // the sunken edge on every side
inline constexpr int kArrowWidth = 15;
inline constexpr int kTriangleWidth = 7;   // the arrow's triangle: rows 1, 3, 5, 7 wide
inline constexpr int kTriangleHeight = 4;
// A held arrow steps after a first pause, then at a steady rate.
inline constexpr int kRepeatDelayMs = 400;
inline constexpr int kRepeatIntervalMs = 100;

struct Box {
    int left, top, width, height;
    friend bool operator==(const Box&, const Box&) = default;
};

// Inside the border, from the outer size W x H, so that both widths the window uses
// (arrows only, number shown) come out of one rule: the text from x = 0 to W - 21
// (nothing at W = 21), H - 3 high and clipped by the inside; the arrow column at
// x = W - 20, 15 wide and H - 5 high, its upper arrow the top half (rounded down),
// the lower one starting a row above the upper one's end.
struct SpinnerLayout {
    Box text, up, down;
};
SpinnerLayout ArrangeSpinner(int width, int height);

// Row `row` (0 to kTriangleHeight - 1) of an arrow's triangle in an arrow button of
// width x height, moved by `shift` pixels right and down while it is pushed: rows 1,
// 3, 5 and 7 pixels wide, the widest at the bottom of the up arrow.
Box TriangleRow(int row, bool up, int width, int height, int shift = 0);

// Whether the spinner refuses a typed text (one key's characters, UTF-32): Enter's
// carriage return and anything but digits, signs, control characters and the
// locale's decimal separator (as a whole).
bool SpinnerRefuses(std::u32string_view typed, std::u32string_view decimalPoint);

// The spinner's own step, when the window gives it none: the text's value moved by
// delta, as text; nothing when that leaves the text as it was.
std::optional<std::string> SteppedText(std::string_view text, int delta);

// How far left of the text area a text `textWidth` pixels wide starts, for an edit
// that scrolls only by whole characters: a text wider than the area by no more than
// its first character's blank lead-in (`firstBlank`, negative when the glyph
// overhangs) starts that much further left, the blank hidden, so that every digit
// shows whole; otherwise at the area's edge.
int TextLeadIn(int area, int textWidth, int firstBlank);

// The text the change handler last saw: an edit that leaves the text as it was (a
// digit typed over the same selected digit) runs nothing.
class SpinnerChanges {
public:
    // Set by the program, without the handler.
    void Set(std::u16string text) { last_ = std::move(text); }
    // The text after an edit of the user's; true when the handler must run.
    bool Edited(const std::u16string& now);

private:
    std::u16string last_;
};

// One arrow held down with the mouse: it steps on a release over it and, while held,
// at every tick of a timer (first after the delay, then at the interval) while the
// pointer is over it. A step that fails (its error shown) ends the press: nothing
// more happens until the next one.
class ArrowPress {
public:
    // The left button went down on the arrow; returns the timer's first period.
    int Press();
    // The pointer left or came back; true when the arrow's look changes.
    bool Moved(bool over);
    // A tick: returns the timer's next period; fire says whether to step.
    int Tick(bool& fire) const;
    // The button went up (over: on the arrow); true when it steps once more.
    bool Release(bool over);
    // The step failed, or another window took the mouse.
    void Stop();

    bool Held() const { return held_; }
    bool Pushed() const { return held_ && inside_; }  // drawn pressed
    bool Stopped() const { return stopped_; }

private:
    bool held_ = false;
    bool inside_ = false;
    bool stopped_ = false;
};

enum class SpinArrow { Up, Down };

// What a spinner's toolkit does for the shared flow.
class SpinnerFront {
public:
    virtual ~SpinnerFront() = default;
    // The editor takes the focus, its whole text selected.
    virtual void FocusAndSelectAll() = 0;
    // A step by the user; false when it raised an error, which has been shown.
    virtual bool Step(int delta) = 0;
    // The user changed the text: the change handler runs.
    virtual void RunChange() = 0;
    virtual void Beep() = 0;
    // The arrow's repeat timer, (re)started to fire once after ms.
    virtual void StartTimer(SpinArrow arrow, int ms) = 0;
    // The press on the arrow is over: its timer stops and the mouse is let go.
    virtual void PressEnded(SpinArrow arrow) = 0;
    virtual void ShowArrow(SpinArrow arrow, bool pushed) = 0;
};

// Everything a spinner decides: the press, repeat and stop of each arrow, the keys
// typed into its editor, and when an edit runs the change handler.
class SpinnerControl {
public:
    explicit SpinnerControl(SpinnerFront& front) : front_(front) {}

    // The left button on an arrow, as the toolkit reports it; over: the pointer is
    // on the arrow. A press gives the editor the focus first, its text selected.
    void ArrowPressed(SpinArrow arrow);
    void ArrowMoved(SpinArrow arrow, bool over);
    void ArrowTimer(SpinArrow arrow);
    void ArrowReleased(SpinArrow arrow, bool over);
    // Another window took the mouse (an error box): the press is over, no step.
    void ArrowLost(SpinArrow arrow);
    bool Pushed(SpinArrow arrow) const { return Press(arrow).Pushed(); }

    // A key pressed in the editor; true when the spinner took it (Up and Down step).
    bool KeyPressed(const KeyPress& key);
    // The characters a key types; true when they are refused, with a beep.
    bool Refused(std::u32string_view typed, std::u32string_view decimalPoint);

    // The text set by the program, which runs no handler.
    void TextSet(std::u16string text) { changes_.Set(std::move(text)); }
    // The text after an edit of the user's.
    void TextEdited(const std::u16string& now);

private:
    const ArrowPress& Press(SpinArrow arrow) const { return arrow == SpinArrow::Up ? up_ : down_; }
    ArrowPress& Press(SpinArrow arrow) { return arrow == SpinArrow::Up ? up_ : down_; }
    void Fire(SpinArrow arrow);

    SpinnerFront& front_;
    ArrowPress up_, down_;
    SpinnerChanges changes_;
};

}  // namespace ponzo
