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
    RunControlAction(Action::RadioGroup1Click);
}

void Form1::Command(int code, HWND from) {
    if (!wired_) return;
    if (const int item = radioGroup_->ItemOf(from); item >= 0) {
        if (code == BN_CLICKED) SelectKind(item);
        return;
    }
    const Child* control = ChildOf(from);
    if (!control) return;
    const Action action = control->component->action;
    if (code == BN_CLICKED && control->component->kind != ComponentKind::RadioGroup) {
        if (action == Action::Close) return Close();  // it closes the window, and runs nothing else
        RunControlAction(action);
        return;
    }
    if (action == Action::Edit6Change && code == EN_CHANGE) RunControlAction(action);
    if (action == Action::Edit6Change && code == EN_KILLFOCUS) {
        // Another control took the focus; a box or another window taking it for a
        // while leaves the field as it was.
        const HWND to = ::GetFocus();
        if (to && ::IsChild(hwnd_, to)) BackgroundSettled();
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

// Win32's key messages as the window's key policy reads them.
namespace {

KeyPress KeyPressOf(const MSG& message) {
    KeyPress press;
    switch (message.wParam) {
        case VK_TAB: press.key = Key::Tab; break;
        case VK_RETURN: press.key = Key::Enter; break;
        case VK_SPACE: press.key = Key::Space; break;
        case 'C': press.key = Key::C; break;
        case VK_UP: press.key = Key::Up; break;
        case VK_DOWN: press.key = Key::Down; break;
        case VK_LEFT: press.key = Key::Left; break;
        case VK_RIGHT: press.key = Key::Right; break;
        default: break;
    }
    press.shift = ::GetKeyState(VK_SHIFT) < 0;
    press.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    press.alt = message.message == WM_SYSKEYDOWN || ::GetKeyState(VK_MENU) < 0;
    press.autoRepeat = (message.lParam & (1 << 30)) != 0;  // the key was already down
    return press;
}

}  // namespace

bool Form1::PreTranslate(const MSG& message) {
    if (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd)) return false;
    // Alt+C's character follows its key, which has closed the window already.
    if (message.message == WM_SYSCHAR && (message.wParam == 'C' || message.wParam == 'c')) return true;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    const bool item = radioGroup_->ItemOf(message.hwnd) >= 0;
    Focused focused = Focused::Nothing;
    if (item) {
        focused = Focused::KindItem;
    } else if (IsEditLike(message.hwnd)) {
        const bool spinner =
            message.hwnd == Spin(Spinner::SpinEdit1).Editor() || message.hwnd == Spin(Spinner::SpinEdit2).Editor();
        focused = spinner ? Focused::Spinner : Focused::TextField;
    } else {
        wchar_t name[16] = {};
        ::GetClassNameW(message.hwnd, name, 16);
        if (std::wstring_view(name) == L"Button" || std::wstring_view(name) == L"BUTTON") focused = Focused::Button;
    }
    const KeyPress press = KeyPressOf(message);
    // A forced-choice answer, whatever has the focus, goes no further.
    if (message.message == WM_KEYDOWN && KeyPressed(press)) return true;
    // Enter in the background field settles the grey level typed there.
    if (press.key == Key::Enter && !press.ctrl && !press.alt && message.hwnd == Named("Edit6").hwnd)
        BackgroundSettled();
    switch (KeyEffectFor(press, focused)) {
        case KeyEffect::Close:
            Close();
            return true;
        case KeyEffect::Click:
            ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            return true;
        case KeyEffect::NextStop:
        case KeyEffect::PreviousStop:
            MoveTab(press.shift);
            return true;
        case KeyEffect::OtherKindItem: {
            // The focus moves first, so the next trial the selection runs can move it on.
            const int other = 1 - radioGroup_->ItemOf(message.hwnd);
            SetActiveControl(radioGroup_->Item(other), false);
            SelectKind(other);
            return true;
        }
        default:
            // A held Enter on a button clicks once: its repeats do nothing.
            return press.key == Key::Enter && press.autoRepeat && focused == Focused::Button;
    }
}

}  // namespace ponzo::win
