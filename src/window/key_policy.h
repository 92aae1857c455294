#pragma once
// What a key does in the window, whichever toolkit delivers it: the few keys the
// window gives a meaning of its own (the close button's letter, Enter on a button,
// Tab by the table's tab numbers, the arrows on a kind item or in a spinner); every
// other key is the focused control's own business.
#include <optional>
#include <vector>

#include "window/components.h"

namespace ponzo {

enum class Key { Tab, Enter, Space, C, Up, Down, Left, Right, Other };

struct KeyPress {
    Key key = Key::Other;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool autoRepeat = false;  // a key held down, sent again
};

// The kind of control that has the focus.
enum class Focused { Nothing, TextField, Spinner, Button, KindItem };

enum class KeyEffect {
    Toolkit,        // the control's own handling (typing, Space's click on release ...)
    Close,          // the window closes
    Click,          // the focused button is clicked
    NextStop,       // the focus moves on by the tab numbers
    PreviousStop,
    OtherKindItem,  // the focus moves to the other item, which is then selected
    StepUp,         // the spinner steps
    StepDown,
};

KeyEffect KeyEffectFor(const KeyPress& key, Focused focused);

// A forced-choice trial's answer, whatever has the focus: Up says the comparison bar
// is longer (true), Down shorter. A held key sent again answers nothing (it would
// answer the next trial unseen), nor does an arrow with Ctrl or Alt.
std::optional<bool> ChoiceAnswerFor(const KeyPress& key);

// The controls Tab visits, in order: visible ones with a tab number, by it. A radio
// group stands for its selected item.
std::vector<const Component*> TabStops();

// The stop after (or before) `current` (an index into TabStops(), or nothing when the
// focus is on none of them), wrapping around.
std::size_t NextTabStop(std::optional<std::size_t> current, std::size_t count, bool backwards);

}  // namespace ponzo
