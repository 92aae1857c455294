// The window's input: what a click runs, the keys the window gives a meaning of its
// own, Tab and the focus.
#include <string_view>
#include <utility>
#include <vector>
#include <optional>

#include "win/form.h"
#include "win/radio_group.h"
#include "win/spin_edit.h"
#include "window/guard.h"
#include "window/key_policy.h"

namespace ponzo::win {

bool IsEditLike(HWND hwnd) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    return std::wstring_view(name) == L"Edit" || std::wstring_view(name) == L"EDIT";
}

void Form1::SelectKind(int index) {
    if (index == radioGroup_->ItemIndex()) return;  // the selected item chosen again: nothing runs
    radioGroup_->SetItemIndex(index);
    Guarded([this] { trial_.RadioGroup1Click(); });
}

void Form1::Command(int code, HWND from) {
    if (!wired_) return;
    if (const int item = radioGroup_->ItemOf(from); item >= 0) {
        if (code == BN_CLICKED) SelectKind(item);
        return;
    }
    const Child* control = ChildOf(from);
    if (!control) return;
    const std::string_view name = control->component->name;
    if (code == BN_CLICKED) {
        if (name == "BitBtn1") return Close();  // its click closes the window, and runs nothing else
        static constexpr std::pair<std::string_view, void (*)(TrialCycle&)> kClicks[] = {
            {"Button1", [](TrialCycle& t) { t.Button1Click(); }}, {"Button2", [](TrialCycle& t) { t.Button2Click(); }},
            {"Button3", [](TrialCycle& t) { t.Button3Click(); }}, {"Button4", [](TrialCycle& t) { t.Button4Click(); }},
            {"Button5", [](TrialCycle& t) { t.Button5Click(); }},
        };
        for (const auto& [button, run] : kClicks)
            if (name == button) Guarded([this, run = run] { run(trial_); });
        return;
    }
    if (name == "Edit6" && code == EN_CHANGE) Guarded([this] { trial_.Edit6Change(); });
    if (name == "Edit6" && code == EN_KILLFOCUS && onBackgroundSettled) {
        // Another control took the focus; a box or another window taking it for a
        // while leaves the field as it was.
        const HWND to = ::GetFocus();
        if (to && ::IsChild(hwnd_, to)) onBackgroundSettled();
    }
}

void Form1::SetActiveControl(HWND control, bool selectAll) {
    active_ = control;
    // While the window is not active the control is only recorded; it takes the
    // focus when the window is next activated.
    if (::GetActiveWindow() != hwnd_ || ::IsIconic(hwnd_)) return;
    ::SetFocus(control);
    if (selectAll) ::SendMessageW(control, EM_SETSEL, 0, -1);
}

void Form1::FocusSpinEdit1() { SetActiveControl(Spin(Spinner::SpinEdit1).Editor(), true); }

void Form1::FocusButton1() { SetActiveControl(Named("Button1").hwnd, false); }

// The controls Tab visits, by the shared tab order; the radio group by its selected
// item, left out while that item cannot take the focus.
void Form1::MoveTab(bool backwards) {
    std::vector<HWND> stops;
    for (const Component* c : TabStops()) {
        HWND w = Named(c->name).hwnd;
        if (c->kind == ComponentKind::Spinner)
            w = Spin(std::string_view(c->name) == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2).Editor();
        if (c->kind == ComponentKind::RadioGroup) w = radioGroup_->SelectedItem();
        if (w) stops.push_back(w);
    }
    if (stops.empty()) return;
    const HWND focus = ::GetFocus();
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == focus || (radioGroup_->ItemOf(focus) >= 0 && radioGroup_->ItemOf(stops[i]) >= 0)) at = i;
    const HWND next = stops[NextTabStop(at, stops.size(), backwards)];
    SetActiveControl(next, IsEditLike(next));
}

bool Form1::PreTranslate(const MSG& message) {
    if (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd)) return false;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    if ((message.message == WM_SYSKEYDOWN || message.message == WM_SYSCHAR) &&
        (message.wParam == 'C' || message.wParam == 'c') && !ctrl) {
        // Alt+C: the close button's letter, wherever the focus is.
        if (message.message == WM_SYSKEYDOWN) Close();
        return true;
    }
    if (message.message != WM_KEYDOWN || ctrl || alt) return false;
    if (message.wParam == VK_TAB) {
        MoveTab(::GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    // Enter in the background field settles the grey level typed there.
    if (message.wParam == VK_RETURN && onBackgroundSettled && message.hwnd == Named("Edit6").hwnd)
        onBackgroundSettled();
    wchar_t name[16] = {};
    ::GetClassNameW(message.hwnd, name, 16);
    const bool button = std::wstring_view(name) == L"Button" || std::wstring_view(name) == L"BUTTON";
    if (!button) return false;
    const bool item = radioGroup_->ItemOf(message.hwnd) >= 0;
    // The close button's letter alone closes from a push button or radio item,
    // which take no typed characters.
    if (message.wParam == 'C') {
        Close();
        return true;
    }
    if (message.wParam == VK_RETURN && !item) {
        // Enter clicks the button that has the focus; no button is a default button.
        ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    if (item && (message.wParam == VK_UP || message.wParam == VK_DOWN || message.wParam == VK_LEFT ||
                 message.wParam == VK_RIGHT)) {
        // An arrow moves to the other item and selects it; the focus moves first, so
        // the next trial the selection runs can move it on.
        const int other = 1 - radioGroup_->ItemOf(message.hwnd);
        SetActiveControl(radioGroup_->Item(other), false);
        SelectKind(other);
        return true;
    }
    return false;
}

}  // namespace ponzo::win
