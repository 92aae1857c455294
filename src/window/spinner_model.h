#pragma once
// The spinner without its toolkit: where its text and arrows sit for a given outer
// size, which typed characters it takes, when its text counts as changed, and how a
// held arrow repeats. Both windows draw and wire their own spinner over it.
#include <string>
#include <string_view>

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

}  // namespace ponzo
