#pragma once
// What the start-up references (bare_window, controls_window) share: a top-level
// window of ponzo.exe's client size, closed with Alt+C as ponzo.exe is, and the
// message loop that runs it.
#include <windows.h>

#include "win/window_class.h"

namespace ponzo::bench {

inline LRESULT CALLBACK ReferenceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == 'C') {
                ::DestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The window, not yet shown, its client area WIDTH x HEIGHT at (left, top).
inline HWND MakeReferenceWindow(HINSTANCE instance, HBRUSH background, const wchar_t* caption, int left, int top,
                                int width, int height) {
    win::RegisterWindowClass(instance, L"ReferenceWindow", ReferenceWindowProc, background);
    RECT outer{0, 0, width, height};
    ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return ::CreateWindowExW(0, L"ReferenceWindow", caption, WS_OVERLAPPEDWINDOW, left, top, outer.right - outer.left,
                             outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
}

// Shows the window as ponzo.exe shows its own, then runs it until it is closed.
inline int ShowAndRun(HWND hwnd) {
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace ponzo::bench
