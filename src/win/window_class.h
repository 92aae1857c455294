#pragma once
// What every window class of ours repeats: its registration, and the object a
// window stands for, handed over in CreateWindowEx's last argument and kept in the
// window's user data.
#include <windows.h>

namespace ponzo::win {

// Registered once per process; no background: the window paints its own.
inline void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HBRUSH background = nullptr,
                                HICON icon = nullptr) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.hInstance = instance;
    c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = background;
    c.hIcon = icon;
    c.lpszClassName = name;
    ::RegisterClassExW(&c);
}

// The window's object, kept from WM_NCCREATE on; nullptr before, and once cleared.
template <class T>
T* WindowObject(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace ponzo::win
