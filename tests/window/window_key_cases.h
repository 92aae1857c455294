#pragma once
// The window's own keys as one table, for the shared form over a recording toolkit
// and for the Qt window itself: the key, the control that has the focus, and what
// must come of it.
#include <string>
#include <vector>

#include "window/key_policy.h"

namespace ponzo {

struct WindowKeyCase {
    const char* what;
    const char* focused;  // "" nothing; "RadioGroup1.N" a kind item
    KeyPress key;
    bool taken;  // the window's own: the focused control does not see it
    std::vector<std::string> clicks;
    const char* focusAfter;  // nullptr: where it was
    bool closed = false;
};

inline const std::vector<WindowKeyCase>& WindowKeyCases() {
    static const KeyPress tab{Key::Tab}, backTab{Key::Tab, true}, enter{Key::Enter};
    static const std::vector<WindowKeyCase> cases = {
        {"Tab goes on by the tab numbers", "Edit6", tab, true, {}, "SpinEdit1"},
        {"Shift+Tab goes back", "SpinEdit1", backTab, true, {}, "Edit6"},
        {"Tab from nothing starts at the first stop", "", tab, true, {}, "BitBtn1"},
        {"Tab wraps from the kind to the first stop", "RadioGroup1.0", tab, true, {}, "BitBtn1"},
        {"Shift+Tab from the first stop comes to the selected item", "BitBtn1", backTab, true, {}, "RadioGroup1.0"},
        {"Enter clicks the focused button", "Button4", enter, true, {"Button4"}, nullptr},
        {"a held Enter clicks nothing more", "Button4", {Key::Enter, false, false, false, true}, true, {}, nullptr},
        {"Enter in a field is the field's", "Edit1", enter, false, {}, nullptr},
        {"C on a button closes", "Button1", {Key::C}, true, {}, nullptr, true},
        {"C in a field is typed", "Edit1", {Key::C}, false, {}, nullptr},
        // The focus goes to the other item, whose choice starts a next trial, which
        // gives it to the upper spinner.
        {"an arrow on a kind item chooses the other", "RadioGroup1.0", {Key::Down}, true, {"RadioGroup1.1"},
         "SpinEdit1"},
        {"Up in a spinner is the spinner's step", "SpinEdit2", {Key::Up}, false, {}, nullptr},
    };
    return cases;
}

}  // namespace ponzo
