/*
 * Asks for a participant and a session number in a window with its own message loop, and measures
 * the primary screen. AskParticipant builds the controls, then pumps messages until Proc or Ok
 * sets done. Ok hands the checking to ParticipantOk, which works on the controls through a view of
 * four functions. SessionStartUi packs the dialog and the screen measurement together for the
 * caller.
 */
#include "win/participant_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include "win/fonts.h"
#include "win/text.h"
#include "win/window_class.h"
#include "window/participant_dialog.h"

namespace ponzo::win {
namespace {

session::ScreenInfo Screen() {
    session::ScreenInfo info;
    // The process is per-monitor aware: these are device pixels.
    info.widthPx = ::GetSystemMetrics(SM_CXSCREEN);
    info.heightPx = ::GetSystemMetrics(SM_CYSCREEN);
    const HDC dc = ::GetDC(nullptr);
    // 96 dpi counts as a ratio of 1, so 144 dpi gives 1.5.
    info.devicePixelRatio = ::GetDeviceCaps(dc, LOGPIXELSX) / 96.0;
    const int mmWide = ::GetDeviceCaps(dc, HORZSIZE);
    const int mmHigh = ::GetDeviceCaps(dc, VERTSIZE);
    ::ReleaseDC(nullptr, dc);
    // A device may report no physical size; the two fields then keep their defaults instead of a
    // zero that looks measured.
    if (mmWide > 0 && mmHigh > 0) {
        info.physicalWidthMm = mmWide;
        info.physicalHeightMm = mmHigh;
    }
    return info;
}

// The participant dialog: a top-level window of its own with a modal loop.
struct Dialog {
    // Kept clear of IDOK (1) and IDCANCEL (2), which arrive through the same WM_COMMAND.
    static constexpr int kWho = 101, kNumber = 102, kProblem = 103;
    HWND hwnd = nullptr;
    HWND who = nullptr, number = nullptr, problem = nullptr;
    COLORREF problemInk = 0;
    // done ends the message loop; accepted tells OK from cancelling, which sets done alone.
    bool done = false, accepted = false;
    ParticipantChoice choice;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = WindowObject<Dialog>(hwnd, message, lParam);
        if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        switch (message) {
            case WM_COMMAND:
                // IsDialogMessageW turns Enter into IDOK and Escape into IDCANCEL, so the keys
                // come this way as well as the buttons.
                if (LOWORD(wParam) == IDOK) self->Ok();
                if (LOWORD(wParam) == IDCANCEL) self->done = true;
                return 0;
            case WM_CLOSE:
                // Not passed on to DefWindowProcW, which would destroy the window here;
                // AskParticipant destroys it after its loop.
                self->done = true;
                return 0;
            case WM_CTLCOLORSTATIC:
                if (reinterpret_cast<HWND>(lParam) == self->problem) {
                    ::SetTextColor(reinterpret_cast<HDC>(wParam), self->problemInk);
                    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
                    // The brush paints the label's background. It belongs to the system and is not
                    // to be deleted.
                    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
                }
                break;
            default:
                break;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // The functions read the name, read the number, show a refusal and accept, in that order.
    // Until the last one runs, done stays false and the dialog stays open for another try.
    void Ok() {
        const ParticipantDialogView view{
            [this] { return Utf8(WindowText(who)); },
            [this] {
                BOOL failed = FALSE;
                return static_cast<int>(::SendMessageW(number, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
            },
            [this](const std::string& why) {
                ::SetWindowTextW(problem, Wide(why).c_str());
                ::ShowWindow(problem, SW_SHOW);
            },
            [this] { accepted = done = true; }};
        ParticipantOk(view, choice);
    }
};

}  // namespace

bool AskParticipant(const std::string& title, std::string& participant, int& session) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // A static initialiser runs once per process, so a second dialog does not register the class
    // again.
    static const bool registered = [instance] {
        RegisterWindowClass(instance, L"PonzoParticipant", Dialog::Proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        return true;
    }();
    (void)registered;
    const ParticipantDialogContents contents = ParticipantDialog();
    Dialog d;
    // Set before the window exists, because Proc reads it when the problem label is painted.
    d.problemInk = ToColorRef(contents.problemInk);
    const UINT dpi = ::GetDpiForSystem();
    // Scales from 96 dpi to the system's: 80 becomes 120 at 144 dpi.
    auto s = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), 96); };
    // The contents give the client area; the outer size is worked out from it by adding the
    // caption and borders.
    RECT outer{0, 0, s(contents.clientWidth), s(contents.clientHeight)};
    ::AdjustWindowRectExForDpi(&outer, WS_CAPTION | WS_SYSMENU, FALSE, 0, dpi);
    d.hwnd = ::CreateWindowExW(0, L"PonzoParticipant", Wide(title).c_str(), WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                               CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               instance, &d);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    // One font serves all the children, so it is deleted only after the window and its children
    // are gone.
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, const DialogPlace& at, int id,
                     DWORD ex = 0) {
        HWND c = ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, s(at.left), s(at.top),
                                   s(at.width), s(at.height), d.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance, nullptr);
        ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    child(L"STATIC", Wide(contents.participantLabel), SS_LEFT, contents.participantLabelAt, 0);
    d.who = child(L"EDIT", Wide(participant), WS_TABSTOP | ES_AUTOHSCROLL, contents.participantAt, Dialog::kWho,
                  WS_EX_CLIENTEDGE);
    child(L"STATIC", Wide(contents.sessionLabel), SS_LEFT, contents.sessionLabelAt, 0);
    // The edit must exist before the up-down control that takes it as its buddy. The range is set
    // before the position, since a position outside the current range is not kept.
    const HWND buddy =
        child(L"EDIT", std::to_wstring(session), WS_TABSTOP | ES_NUMBER, contents.sessionAt, 0, WS_EX_CLIENTEDGE);
    d.number = child(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                     {0, 0, 0, 0}, Dialog::kNumber);
    ::SendMessageW(d.number, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    ::SendMessageW(d.number, UDM_SETRANGE32, contents.firstSession, contents.lastSession);
    ::SendMessageW(d.number, UDM_SETPOS32, 0, session);
    d.problem = child(L"STATIC", L"", SS_LEFT, contents.problemAt, Dialog::kProblem);
    ::ShowWindow(d.problem, SW_HIDE);
    child(L"BUTTON", Wide(contents.ok), WS_TABSTOP | BS_DEFPUSHBUTTON, contents.okAt, IDOK);
    child(L"BUTTON", Wide(contents.cancel), WS_TABSTOP | BS_PUSHBUTTON, contents.cancelAt, IDCANCEL);
    ::ShowWindow(d.hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(d.hwnd);
    ::SetFocus(d.who);
    MSG message;
    // done is tested before GetMessageW, which would otherwise wait for one more message after the
    // dialog was answered.
    while (!d.done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(d.hwnd, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(d.hwnd);
    ::DeleteObject(font);
    // After a cancel the caller's participant and session keep their values.
    if (!d.accepted) return false;
    participant = d.choice.participant;
    session = d.choice.session;
    return true;
}

ponzo::SessionStartUi SessionStartUi(const std::string& title) {
    // The title is copied into the function, which may be called after the parameter has gone.
    return {[title](std::string& participant, int& session) { return AskParticipant(title, participant, session); },
            Screen};
}

}  // namespace ponzo::win
