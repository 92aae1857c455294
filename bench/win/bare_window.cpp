// The reference for ponzo.exe's start-up figure under Wine (bench/wine.sh): a bare
// Win32 window of the same client size holding one STATIC label, shown as ponzo.exe
// shows its window and closed with Alt+C like it. What Wine itself needs to put a
// top-level window with one control on the screen.
#include <windows.h>

namespace {

constexpr int kClientWidth = 1007, kClientHeight = 693;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = Proc;
    c.hInstance = instance;
    c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = L"BareWindow";
    ::RegisterClassExW(&c);
    RECT outer{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND hwnd = ::CreateWindowExW(0, L"BareWindow", L"bare_window", WS_OVERLAPPEDWINDOW, 0, 0,
                                        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance,
                                        nullptr);
    const HWND label = ::CreateWindowExW(0, L"STATIC", L"bare window", WS_CHILD | WS_VISIBLE | SS_LEFT, 8, 8, 400, 40,
                                         hwnd, nullptr, instance, nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
