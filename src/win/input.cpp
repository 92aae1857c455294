// The window's input, Win32's way: the controls' notifications, the keys handed to
// the shared form before the focused control sees them, and the focus.
#include <string_view>

#include "win/form.h"
#include "win/radio_group.h"
#include "window/guard.h"
#include "window/key_policy.h"

namespace ponzo::win {
namespace {

// Win32's key messages as the window's key policy reads them.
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

bool IsEditLike(HWND hwnd) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    return std::wstring_view(name) == L"Edit" || std::wstring_view(name) == L"EDIT";
}

// The kind items are plain radio buttons: the window checks them itself, so that
// the selected item chosen again runs nothing.
void Form1::SelectKind(int index) {
    if (index == radioGroup_->ItemIndex()) return;
    radioGroup_->SetItemIndex(index);
    RunControlAction(Action::RadioGroup1Click);
}

void Form1::Command(int code, HWND from) {
    if (!wired_) return;
    const std::optional<Control> control = ControlOf(from);
    if (!control) return;
    if (control->item >= 0) {
        if (code == BN_CLICKED) SelectKind(control->item);
        return;
    }
    const Component& c = *control->component;
    if (code == BN_CLICKED && c.kind != ComponentKind::RadioGroup) return Clicked(c);
    if (c.action == Action::Edit6Change && code == EN_CHANGE) RunControlAction(c.action);
    if (c.action == Action::Edit6Change && code == EN_KILLFOCUS) {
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

bool Form1::PreTranslate(const MSG& message) {
    if (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd)) return false;
    // Alt+C's character follows its key, which has closed the window already.
    if (message.message == WM_SYSCHAR && (message.wParam == 'C' || message.wParam == 'c')) return true;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    return KeyDown(ControlOf(message.hwnd), KeyPressOf(message));
}

}  // namespace ponzo::win
