// The application window that owns the experiment window: what the task bar lists
// under the application title, minimised and restored with the window.
#include "win/form.h"
#include "win/window_class.h"

namespace ponzo::win {

void Form1::Show(int showCommand) {
    // The designed position, placed exactly: the outer window's top-left corner.
    ::SetWindowPos(hwnd_, nullptr, kWindowLeft, kWindowTop, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    // The application window is shown without ShowWindow, whose first call in a
    // process may take the show command its starter gave: that is the window's.
    constexpr UINT kShowOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    if (showCommand == SW_SHOWMINNOACTIVE) {
        // Minimised, the application window hides the window it owns, which comes
        // back, in its normal state, when the task bar restores it.
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, kShowOnly);
        Minimize();
    } else {
        ::SetWindowPos(application_, nullptr, 0, 0, 0, 0, kShowOnly);
        ::ShowWindow(hwnd_, showCommand);
    }
    ::UpdateWindow(hwnd_);
}

// The application window minimised with the window it owns. The system's own
// minimising hides an owner's windows only when the owner is the active window;
// restored, the owner shows them again.
void Form1::Minimize() {
    ::ShowOwnedPopups(application_, FALSE);
    ::ShowWindow(application_, SW_SHOWMINNOACTIVE);
}

LRESULT CALLBACK Form1::ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowObject<Form1>(hwnd, message, lParam);
    if (!self || !self->hwnd_) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ACTIVATE:
            // Chosen in the task bar: the window it stands for takes the activation,
            // or the box that window waits on.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                HWND target = ::GetLastActivePopup(hwnd);
                if (target == hwnd || !::IsWindowVisible(target) || !::IsWindowEnabled(target)) target = self->hwnd_;
                if (::IsWindowVisible(target)) ::SetActiveWindow(target);
            }
            return 0;
        case WM_CLOSE:
            // Closed from the task bar: the window closes, as by its own close box.
            ::SendMessageW(self->hwnd_, WM_CLOSE, 0, 0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace ponzo::win
