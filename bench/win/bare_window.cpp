// The reference for ponzo.exe's start-up figure under Wine (bench/wine.sh): a bare
// Win32 window of the same client size holding one STATIC label, shown as ponzo.exe
// shows its window and closed with Alt+C like it. What Wine itself needs to put a
// top-level window with one control on the screen.
#include <windows.h>

#include "reference_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    constexpr int kClientWidth = 1007, kClientHeight = 693;
    const HWND hwnd = ponzo::bench::MakeReferenceWindow(instance, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                                                        L"bare_window", 0, 0, kClientWidth, kClientHeight);
    const HWND label = ::CreateWindowExW(0, L"STATIC", L"bare window", WS_CHILD | WS_VISIBLE | SS_LEFT, 8, 8, 400, 40,
                                         hwnd, nullptr, instance, nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return ponzo::bench::ShowAndRun(hwnd);
}
