// A second reference for ponzo.exe's start-up figure under Wine (bench/wine.sh):
// ponzo.exe's window without ponzo. The components of the window's component table
// at their places, with their texts and the window's font, as stock Win32 controls
// (a stock up-down control with its buddy edit for each spinner, the image places
// left empty), and nothing else: no stimulus, no handler, no own control, no
// session. It shows what the platform needs to put this window on the screen, so
// that ponzo.exe's start-up splits into the platform's share and ponzo's own.
// Closed with Alt+C like ponzo.exe.
#include <windows.h>

#include <commctrl.h>

#include "reference_window.h"
#include "win/text.h"
#include "window/components.h"

namespace {

using ponzo::ComponentKind;
using ponzo::FontKind;

HFONT Font(int height) {
    return ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    const HWND hwnd = ponzo::bench::MakeReferenceWindow(instance, ::CreateSolidBrush(RGB(192, 192, 192)),
                                                        ponzo::win::Wide(ponzo::kCaption).c_str(), ponzo::kWindowLeft,
                                                        ponzo::kWindowTop, ponzo::kClientWidth, ponzo::kClientHeight);
    const HFONT windowFont = Font(19), largeFont = Font(ponzo::kLargeFontHeight);
    auto child = [&](DWORD exStyle, const wchar_t* kind, const std::wstring& text, DWORD style, int x, int y, int w,
                     int h, FontKind font) {
        const HWND made = ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                            hwnd, nullptr, instance, nullptr);
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font == FontKind::Large ? largeFont : windowFont),
                       FALSE);
        return made;
    };
    for (const ponzo::Component& k : ponzo::Components()) {
        if (!k.visible) continue;
        const std::wstring text = ponzo::win::Wide(k.text);
        switch (k.kind) {
            case ComponentKind::Label:
                child(0, L"STATIC", text, SS_LEFT | SS_NOPREFIX, k.left, k.top, k.width, k.height, k.font);
                break;
            case ComponentKind::Edit:
                child(WS_EX_CLIENTEDGE, L"EDIT", text, ES_LEFT | ES_AUTOHSCROLL, k.left, k.top, k.width, k.height,
                      k.font);
                break;
            case ComponentKind::Spinner: {
                const HWND buddy = child(WS_EX_CLIENTEDGE, L"EDIT", text, ES_LEFT | ES_NUMBER, k.left, k.top, k.width,
                                         k.height, k.font);
                const HWND updown = child(0, UPDOWN_CLASSW, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                                          0, 0, 0, k.font);
                ::SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
                ::SendMessageW(updown, UDM_SETRANGE32, 0, 0x7FFFFFFF);
                break;
            }
            case ComponentKind::Button:
            case ComponentKind::CloseButton:
                child(0, L"BUTTON", text, BS_PUSHBUTTON, k.left, k.top, k.width, k.height, k.font);
                break;
            case ComponentKind::RadioGroup:
                for (int i = 0; i < 2; ++i)
                    child(0, L"BUTTON", ponzo::win::Wide(ponzo::kKindItems[i]), BS_RADIOBUTTON, k.left + 10,
                          k.top + 28 + 30 * i, k.width - 20, 26, k.font);
                child(0, L"BUTTON", text, BS_GROUPBOX, k.left, k.top, k.width, k.height, k.font);
                break;
            case ComponentKind::Image:
            case ComponentKind::SaveDialog:
                break;
        }
    }
    return ponzo::bench::ShowAndRun(hwnd);
}
