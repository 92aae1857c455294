#include "win/participant_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "session/naming.h"
#include "win/text.h"
#include "window/participant_rule.h"
#include "window/texts.h"

namespace ponzo::win {
namespace {

session::ScreenInfo Screen() {
    session::ScreenInfo info;
    // The process is per-monitor aware: these are device pixels.
    info.widthPx = ::GetSystemMetrics(SM_CXSCREEN);
    info.heightPx = ::GetSystemMetrics(SM_CYSCREEN);
    const HDC dc = ::GetDC(nullptr);
    info.devicePixelRatio = ::GetDeviceCaps(dc, LOGPIXELSX) / 96.0;
    const int mmWide = ::GetDeviceCaps(dc, HORZSIZE);
    const int mmHigh = ::GetDeviceCaps(dc, VERTSIZE);
    ::ReleaseDC(nullptr, dc);
    if (mmWide > 0 && mmHigh > 0) {
        info.physicalWidthMm = mmWide;
        info.physicalHeightMm = mmHigh;
    }
    return info;
}

// The participant dialog: a top-level window of its own with a modal loop.
struct ParticipantDialog {
    static constexpr int kWho = 101, kNumber = 102, kProblem = 103;
    HWND hwnd = nullptr;
    HWND who = nullptr, number = nullptr, problem = nullptr;
    bool done = false, accepted = false;
    std::string participant;
    int session = 1;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<ParticipantDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        switch (message) {
            case WM_COMMAND:
                if (LOWORD(wParam) == IDOK) self->Accept();
                if (LOWORD(wParam) == IDCANCEL) self->done = true;
                return 0;
            case WM_CLOSE:
                self->done = true;
                return 0;
            case WM_CTLCOLORSTATIC:
                if (reinterpret_cast<HWND>(lParam) == self->problem) {
                    ::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0xb0, 0, 0));
                    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
                    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
                }
                break;
            default:
                break;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Accept() {
        const ParticipantAnswer answer = CheckParticipant(Utf8(WindowText(who)));
        if (answer.problem) {
            ::SetWindowTextW(problem, Wide(*answer.problem).c_str());
            ::ShowWindow(problem, SW_SHOW);
            return;
        }
        BOOL failed = FALSE;
        const LRESULT value = ::SendMessageW(number, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
        participant = answer.participant;
        session = std::clamp(static_cast<int>(value), 1, session::kMaxSession);
        accepted = true;
        done = true;
    }
};

}  // namespace

bool AskParticipant(const std::string& title, std::string& participant, int& session) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    static const bool registered = [instance] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = ParticipantDialog::Proc;
        c.hInstance = instance;
        c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = L"PonzoParticipant";
        return ::RegisterClassExW(&c) != 0;
    }();
    (void)registered;
    ParticipantDialog d;
    const UINT dpi = ::GetDpiForSystem();
    auto s = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), 96); };
    RECT outer{0, 0, s(360), s(150)};
    ::AdjustWindowRectExForDpi(&outer, WS_CAPTION | WS_SYSMENU, FALSE, 0, dpi);
    d.hwnd = ::CreateWindowExW(0, L"PonzoParticipant", Wide(title).c_str(), WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                               CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               instance, &d);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y, int w, int h, int id,
                     DWORD ex = 0) {
        HWND c = ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, s(x), s(y), s(w), s(h), d.hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    child(L"STATIC", Wide(Say(words::kParticipant)), SS_LEFT, 12, 16, 110, 20, 0);
    d.who = child(L"EDIT", Wide(participant), WS_TABSTOP | ES_AUTOHSCROLL, 130, 12, 216, 24, ParticipantDialog::kWho,
                  WS_EX_CLIENTEDGE);
    child(L"STATIC", Wide(Say(words::kSessionNumber)), SS_LEFT, 12, 48, 110, 20, 0);
    d.number = child(L"EDIT", std::to_wstring(session), WS_TABSTOP | ES_NUMBER, 130, 44, 100, 24, 0, WS_EX_CLIENTEDGE);
    const HWND updown = child(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                              0, 0, 0, 0, ParticipantDialog::kNumber);
    ::SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(d.number), 0);
    ::SendMessageW(updown, UDM_SETRANGE32, 1, session::kMaxSession);
    ::SendMessageW(updown, UDM_SETPOS32, 0, session);
    d.number = updown;
    d.problem = child(L"STATIC", L"", SS_LEFT, 12, 76, 336, 32, ParticipantDialog::kProblem);
    ::ShowWindow(d.problem, SW_HIDE);
    child(L"BUTTON", Wide(Say(words::kOk)), WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 112, 80, 28, IDOK);
    child(L"BUTTON", Wide(Say(words::kCancel)), WS_TABSTOP | BS_PUSHBUTTON, 266, 112, 80, 28, IDCANCEL);
    ::ShowWindow(d.hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(d.hwnd);
    ::SetFocus(d.who);
    MSG message;
    while (!d.done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(d.hwnd, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(d.hwnd);
    ::DeleteObject(font);
    if (!d.accepted) return false;
    participant = d.participant;
    session = d.session;
    return true;
}

ponzo::SessionStartUi SessionStartUi(const std::string& title) {
    return {[title](std::string& participant, int& session) { return AskParticipant(title, participant, session); },
            Screen};
}

}  // namespace ponzo::win
