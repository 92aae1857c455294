/*
 * Connects a recorded session to the form. SessionWindow puts its functions into the form's trial
 * cycle and events, and passes what they report to the recorder, with the time where it matters.
 * Before a trial it may fill the fields from a condition; afterwards it sets the planned start
 * values and begins the recording. Write failures and the session's end are put off to timers,
 * whose callback finds the object through g_session. The participant dialog and the screen
 * measurement for the session's start are here too.
 */
#include "win/session.h"

#include <commctrl.h>

#include <algorithm>

#include "core/convert.h"
#include "platform/files.h"
#include "session/naming.h"
#include "win/form.h"
#include "win/text.h"
#include "window/guard.h"
#include "window/session_texts.h"

namespace ponzo::win {
namespace {

using Clock = session::TrialRecorder::Clock;

session::ScreenInfo Screen() {
    session::ScreenInfo info;
    // The process is per-monitor aware: these are device pixels.
    info.widthPx = ::GetSystemMetrics(SM_CXSCREEN);
    info.heightPx = ::GetSystemMetrics(SM_CYSCREEN);
    const HDC dc = ::GetDC(nullptr);
    // Relative to 96 dpi: 192 dpi gives 2.
    info.devicePixelRatio = ::GetDeviceCaps(dc, LOGPIXELSX) / 96.0;
    const int mmWide = ::GetDeviceCaps(dc, HORZSIZE);
    const int mmHigh = ::GetDeviceCaps(dc, VERTSIZE);
    ::ReleaseDC(nullptr, dc);
    // Without a usable size from the device the physical fields keep their defaults.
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
    // done ends the message loop; only Accept sets accepted as well, so closing or cancelling
    // leaves it false.
    bool done = false, accepted = false;
    std::string participant;
    int session = 1;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The creation parameter is the dialog object. It is stored at WM_NCCREATE; a message that
        // comes earlier finds no object and gets the default handling.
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
                // The window is only marked as done; AskParticipant still needs it until the loop
                // has ended and destroys it then.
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
        // A participant that cannot be part of a file name is refused here, in words.
        // Blanks an input method adds at either end are no part of the name.
        std::string name = Utf8(WindowText(who));
        // Two blanks, "a b" and one blank give first 2 and last 4, so 3 characters are kept, the
        // inner blank among them. A name of blanks alone has no first character and becomes empty
        // before it is checked.
        const auto first = name.find_first_not_of(' ');
        name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
        if (const auto why = session::ParticipantProblem(name)) {
            ::SetWindowTextW(problem, Wide(*why).c_str());
            ::ShowWindow(problem, SW_SHOW);
            // done is still false, so the dialog stays open with the reason showing and the name
            // can be corrected.
            return;
        }
        BOOL failed = FALSE;
        const LRESULT value = ::SendMessageW(number, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
        participant = name;
        // Keeps the number within the session range whatever the control returns: 0 would become
        // 1.
        session = std::clamp(static_cast<int>(value), 1, session::kMaxSession);
        accepted = true;
        done = true;
    }
};

bool AskParticipant(const std::string& title, std::string& participant, int& session) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The static initialiser registers the class once per process, however often the dialog is
    // asked for.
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
    // Positions and sizes below are written for 96 dpi: at 144 dpi the client width of 360 becomes
    // 540.
    auto s = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), 96); };
    RECT outer{0, 0, s(360), s(150)};
    ::AdjustWindowRectExForDpi(&outer, WS_CAPTION | WS_SYSMENU, FALSE, 0, dpi);
    // The window keeps the address of d, a local; it is destroyed before this function returns.
    d.hwnd = ::CreateWindowExW(0, L"PonzoParticipant", Wide(title).c_str(), WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                               CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               instance, &d);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    // Shared by the children, hence deleted only after they are destroyed with the window.
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y, int w, int h, int id,
                     DWORD ex = 0) {
        HWND c = ::CreateWindowExW(ex, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, s(x), s(y), s(w), s(h), d.hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    child(L"STATIC", L"参加者 ID", SS_LEFT, 12, 16, 110, 20, 0);
    d.who = child(L"EDIT", Wide(participant), WS_TABSTOP | ES_AUTOHSCROLL, 130, 12, 216, 24, ParticipantDialog::kWho,
                  WS_EX_CLIENTEDGE);
    child(L"STATIC", L"セッション番号", SS_LEFT, 12, 48, 110, 20, 0);
    d.number = child(L"EDIT", std::to_wstring(session), WS_TABSTOP | ES_NUMBER, 130, 44, 100, 24, 0, WS_EX_CLIENTEDGE);
    // The up-down control writes its position into the edit as its buddy, so the edit is created
    // first. The range goes in before the position, since a position outside the current range is
    // not kept.
    const HWND updown = child(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                              0, 0, 0, 0, ParticipantDialog::kNumber);
    ::SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(d.number), 0);
    ::SendMessageW(updown, UDM_SETRANGE32, 1, session::kMaxSession);
    ::SendMessageW(updown, UDM_SETPOS32, 0, session);
    // From here number is the up-down control, not the edit: Accept asks it for its position with
    // UDM_GETPOS32.
    d.number = updown;
    d.problem = child(L"STATIC", L"", SS_LEFT, 12, 76, 336, 32, ParticipantDialog::kProblem);
    ::ShowWindow(d.problem, SW_HIDE);
    child(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 112, 80, 28, IDOK);
    child(L"BUTTON", L"キャンセル", WS_TABSTOP | BS_PUSHBUTTON, 266, 112, 80, 28, IDCANCEL);
    ::ShowWindow(d.hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(d.hwnd);
    ::SetFocus(d.who);
    MSG message;
    while (!d.done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab, Enter and Escape for the dialog; a message it has processed must not be
        // dispatched again.
        if (::IsDialogMessageW(d.hwnd, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(d.hwnd);
    ::DeleteObject(font);
    // A cancelled dialog leaves the caller's two values untouched.
    if (!d.accepted) return false;
    participant = d.participant;
    session = d.session;
    return true;
}

// The one session on the window, for the deferred calls a timer makes.
SessionWindow* g_session = nullptr;
// Ids the system gave to timers that have no window; 0 means none is waiting. Later serves both
// timers and RunLater tells them apart by these.
UINT_PTR g_reportTimer = 0, g_finishTimer = 0;

}  // namespace

ponzo::SessionStartUi SessionStartUi(const std::string& title) {
    return {[title](std::string& participant, int& session) { return AskParticipant(title, participant, session); },
            Screen};
}

// The form and the session are held by reference and must outlive this object: the destructor
// still reaches into the form.
SessionWindow::SessionWindow(Form1& form, session::Session& session, std::string title)
    : form_(form), session_(session), recorder_(session), title_(std::move(title)) {
    g_session = this;
    TrialCycle& cycle = form.Handlers();
    cycle.beforeNextTrial = [this](NextTrialCause cause) { return BeforeNextTrial(cause); };
    cycle.onFieldsRead = [this] {
        // The bars are read at this moment, while the fields' reading is being reported, and a
        // failed write is then queued for its box.
        recorder_.NextTrialReadFields(Bars(), Clock::now());
        if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    };
    cycle.afterNextTrial = [this](bool completed) { AfterNextTrial(completed); };
    // The recorder counts the bars from 0: SpinEdit1 is 0 and the other one 1.
    cycle.onSpinnerChanged = [this](Spinner s) { recorder_.SpinnerChanged(s == Spinner::SpinEdit1 ? 0 : 1); };
    cycle.onValuesShown = [this] { recorder_.ValuesShown(); };
    form.onViewPainted = [this](int view) { recorder_.ViewPainted(view, Clock::now()); };
    form.onBackgroundSettled = [this] { recorder_.BackgroundSettled(); };
    form.onClosing = [this] { Closing(); };
    // The table sets the parameters: only 次の試行 ends a trial.
    if (session.HasTable()) form.SetParametersReadOnly();
    // The label that says nothing is saved names the data file instead.
    form.SetLabel32(platform::Utf8FromPath(platform::PathFromUtf8(session.File().Path()).filename()));
    ShowProgress();
}

// The functions installed in the form hold this object's address, so each is taken out again. With
// g_session cleared, a timer that still fires does nothing.
SessionWindow::~SessionWindow() {
    g_session = nullptr;
    TrialCycle& cycle = form_.Handlers();
    cycle.beforeNextTrial = nullptr;
    cycle.onFieldsRead = nullptr;
    cycle.afterNextTrial = nullptr;
    cycle.onSpinnerChanged = nullptr;
    cycle.onValuesShown = nullptr;
    form_.onViewPainted = nullptr;
    form_.onBackgroundSettled = nullptr;
    form_.onClosing = nullptr;
}

// Gives true only when the recorder answers Run. A completed session queues its closing box and
// gives false like any other answer.
bool SessionWindow::BeforeNextTrial(NextTrialCause cause) {
    const session::NextTrial next = recorder_.NextTrialAsked(EndedByCause(cause), Bars(), Clock::now());
    if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    if (next == session::NextTrial::Complete) FinishSession();
    if (next != session::NextTrial::Run) return false;
    // The condition is in the fields before true is returned, so what follows reads the new
    // values. No condition leaves the fields as they are.
    if (const session::Condition* condition = recorder_.ConditionToShow()) PutConditionIntoFields(*condition);
    return true;
}

void SessionWindow::AfterNextTrial(bool completed) {
    // With no trial about to begin there is nothing to start or record.
    if (!recorder_.Beginning()) return;
    if (completed) {
        // The plan is worked out from the number now in Edit2; if it gives no start, the bars stay
        // where they are.
        if (const auto start = recorder_.PlannedStart(ParseInteger(form_.FieldText(Field::Edit2)))) {
            // The start values come after the next trial has set both bars to the
            // test length, as the counterbalancing asks.
            try {
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit1, start->upper);
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit2, start->lower);
            } catch (...) {
                // The trial goes on from where the bars are; its row must carry
                // nothing of the last trial's.
                BeginTrial();
                throw;
            }
            form_.FocusSpinEdit1();
        }
    }
    // Reached also when the next trial did not complete, then without start values. It comes after
    // the bars are set, because BeginTrial records them as they stand.
    BeginTrial();
}

void SessionWindow::BeginTrial() {
    // Parameters and bars are read back from the form, so the record holds what the fields show.
    // The caption follows once the recorder has taken the trial.
    recorder_.TrialBegun(Parameters(), Bars(), Clock::now());
    ShowProgress();
}

void SessionWindow::PutConditionIntoFields(const session::Condition& condition) {
    // Set without the events that would start another next trial.
    for (const auto& [parameter, value] : condition.values) form_.SetParameterTextSilently(parameter, value);
}

// Each text goes to the index its parameter has in kParameters; the recorder gets the texts
// unparsed.
session::TrialParameters SessionWindow::Parameters() const {
    session::TrialParameters parameters;
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) parameters[i] = form_.ParameterText(kParameters[i].id);
    return parameters;
}

// The upper bar first, then the lower, matching the order in which AfterNextTrial sets them.
session::Bars SessionWindow::Bars() const {
    return {SpinnerValue(form_.SpinnerText(Spinner::SpinEdit1)), SpinnerValue(form_.SpinnerText(Spinner::SpinEdit2))};
}

void SessionWindow::ShowProgress() { form_.SetCaption(ProgressCaption(session_)); }

// Boxes are shown once the handler that wrote has ended, so a trial's steps run whole.
void CALLBACK SessionWindow::Later(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    // The session window may have gone between the setting of the timer and this call.
    SessionWindow* self = g_session;
    if (!self) return;
    Guarded([self, timer] { self->RunLater(timer); });
}

void SessionWindow::RunLater(UINT_PTR timer) {
    if (timer == g_reportTimer) {
        g_reportTimer = 0;
        // Cleared before the box opens: the box runs a message loop, and a failure during it must
        // be able to queue a report of its own.
        reportQueued_ = false;
        // The waiting rows may have been written since the failure; then there is nothing to
        // report.
        if (session_.File().Pending() == 0) return;
        ShowErrorBox(WriteFailureText(session_));
    } else if (timer == g_finishTimer) {
        g_finishTimer = 0;
        // The last attempt to write comes before the text, which depends on its result. The window
        // is closed only after the box has been answered.
        const bool flushed = recorder_.Flush();
        const HWND window = form_.Handle();
        ::MessageBoxW(window, Wide(SessionEndText(session_, flushed)).c_str(), Wide(title_).c_str(),
                      MB_OK | MB_ICONINFORMATION);
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

void SessionWindow::ReportWriteFailure() {
    // Further failures before the timer fires share the one box.
    if (reportQueued_) return;
    reportQueued_ = true;
    // A timer without a window gets a new id from the system. Its callback runs from a message
    // loop, so not before the current handler returns or opens a box.
    g_reportTimer = ::SetTimer(nullptr, 0, 0, Later);
}

void SessionWindow::FinishSession() {
    // Never reset, unlike reportQueued_, so asking for another trial after the end does not queue
    // a second closing box.
    if (finishQueued_) return;
    finishQueued_ = true;
    g_finishTimer = ::SetTimer(nullptr, 0, 0, Later);
}

void SessionWindow::Closing() {
    // The recorder gets the final bars and time while the form can still be read.
    const session::Closing closing = recorder_.WindowClosing(Bars(), Clock::now());
    if (closing.written) return;
    // Shown at once, not by a timer: once this object is gone, Later would drop the call and the
    // failure would go untold.
    ShowErrorBox(ClosingFailureText(closing));
}

}  // namespace ponzo::win
