#include "win/spin_edit.h"

#include <commctrl.h>

#include <utility>

#include "win/text.h"
#include "win/window_class.h"

namespace ponzo::win {
namespace {

constexpr wchar_t kFrameClass[] = L"PonzoSpinEdit";
constexpr wchar_t kArrowClass[] = L"PonzoSpinArrow";
constexpr UINT_PTR kRepeatTimer = 1;

// Windows' wide characters are UTF-16.
std::u16string Utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

void SpinEdit::Register(HINSTANCE instance) {
    const std::pair<const wchar_t*, WNDPROC> classes[] = {{kFrameClass, FrameProc}, {kArrowClass, ArrowProc}};
    // The frame's columns beside the arrows show the edit's colour.
    for (const auto& [name, proc] : classes)
        RegisterWindowClass(instance, name, proc, proc == FrameProc ? reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1) : nullptr);
}

SpinEdit::SpinEdit(HWND parent, int id, int left, int top, int width, int height, const std::wstring& text) {
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    frame_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, kFrameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                               left, top, width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               instance, this);
    editor_ = ::CreateWindowExW(0, L"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                frame_, nullptr, instance, nullptr);
    control_.TextSet(Utf16(text));
    ::SetWindowSubclass(editor_, EditorProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // The arrows learn their spinner once made: until then they are plain windows.
    for (HWND* arrow : {&up_, &down_}) {
        *arrow = ::CreateWindowExW(0, kArrowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame_, nullptr, instance,
                                   nullptr);
        ::SetWindowLongPtrW(*arrow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    Relayout();
}

SpinEdit::~SpinEdit() {
    if (editor_ && ::IsWindow(editor_)) ::RemoveWindowSubclass(editor_, EditorProc, 1);
    for (HWND w : {up_, down_, frame_})
        if (w && ::IsWindow(w)) ::SetWindowLongPtrW(w, GWLP_USERDATA, 0);
}

std::wstring SpinEdit::Text() const { return WindowText(editor_); }

void SpinEdit::SetTextSilently(const std::wstring& text) {
    control_.TextSet(Utf16(text));
    silent_ = true;
    ::SetWindowTextW(editor_, text.c_str());
    silent_ = false;
}

void SpinEdit::SetFont(HFONT font) {
    ::SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The text starts at the text area's edge, as the Qt spinner's does: the margins
    // an edit takes from its font (half a character on each side) would leave
    // three digits no room in the 49 pixels the shown number has.
    ::SendMessageW(editor_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    PlaceText(false);
}

void SpinEdit::Place(int left, int top, int width, int height) {
    ::SetWindowPos(frame_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Relayout();
}

void SpinEdit::SetWidth(int width) {
    RECT r;
    ::GetWindowRect(frame_, &r);
    // Every trial sets the width again; each move of a child is a round trip to the
    // window system, four of them here.
    if (r.right - r.left == width) return;
    ::SetWindowPos(frame_, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    Relayout();
}

void SpinEdit::FocusAndSelectAll() {
    ::SetFocus(editor_);
    ::SendMessageW(editor_, EM_SETSEL, 0, -1);
}

void SpinEdit::RunChange() {
    if (onChange) onChange();
}

void SpinEdit::StartTimer(SpinArrow arrow, int ms) {
    ::SetTimer(Arrow(arrow), kRepeatTimer, static_cast<UINT>(ms), nullptr);
}

void SpinEdit::PressEnded(SpinArrow arrow) {
    ::KillTimer(Arrow(arrow), kRepeatTimer);
    if (::GetCapture() == Arrow(arrow)) ::ReleaseCapture();
}

// The client-area layout by the shared rule, from the outer size; the text area
// (from x = 0 to W - 21, H - 3 high, clipped by the client area) is PlaceText's.
void SpinEdit::Relayout() {
    RECT r;
    ::GetWindowRect(frame_, &r);
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    const SpinnerLayout layout = ArrangeSpinner(width_, height_);
    for (const auto& [arrow, box] : {std::pair{up_, layout.up}, std::pair{down_, layout.down}})
        ::SetWindowPos(arrow, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceText(true);
}

// The text starts at the text area's left edge, as the Qt spinner's does, but for
// TextLeadIn's blank: the Qt spinner scrolls its line edit by pixels to show the
// end, an edit scrolls only by whole characters (with IPAPGothic's 17-pixel digits,
// "100" is 51 pixels wide, its ink 47, in the 49 the shown number has). The edit is
// as wide as the area plus that lead-in, its right edge the area's.
void SpinEdit::PlaceText(bool resized) {
    const int area = ArrangeSpinner(width_, height_).text.width;
    int lead = 0;
    const std::wstring text = Text();
    if (area > 0 && !text.empty()) {
        const HDC dc = ::GetDC(editor_);
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(editor_, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ABC first{};
        if (extent.cx > area && ::GetCharABCWidthsW(dc, text[0], text[0], &first))
            lead = TextLeadIn(area, static_cast<int>(extent.cx), first.abcA);
        ::SelectObject(dc, old);
        ::ReleaseDC(editor_, dc);
    }
    if (!resized && lead == lead_) return;
    lead_ = lead;
    ::SetWindowPos(editor_, nullptr, -lead, 0, area + lead, height_ - 3, SWP_NOZORDER | SWP_NOACTIVATE);
    ScrollToStart();
}

// An edit keeps its scroll as it grows: at 21 pixels the text area has no room, the
// whole text selected puts the caret past it, and widened the edit would go on
// showing the text scrolled out to the left. Back to its start, the selection as it
// was (which scrolls again only when the text does not fit).
void SpinEdit::ScrollToStart() {
    DWORD start = 0, end = 0;
    ::SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ::SendMessageW(editor_, EM_SETSEL, 0, 0);
    ::SendMessageW(editor_, EM_SCROLLCARET, 0, 0);
    ::SendMessageW(editor_, EM_SETSEL, start, end);
}

// The locale's decimal separator is Windows' to say.
std::u32string SpinEdit::DecimalPoint() const {
    wchar_t decimal[8] = {};
    std::u32string point;
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8) > 0)
        for (const wchar_t* d = decimal; *d; ++d) point += static_cast<char32_t>(*d);
    return point;
}

LRESULT CALLBACK SpinEdit::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowObject<SpinEdit>(hwnd, message, lParam);
    if (self && message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE &&
        reinterpret_cast<HWND>(lParam) == self->editor_) {
        self->PlaceText(false);
        if (!self->silent_) self->control_.TextEdited(Utf16(self->Text()));
        return 0;
    }
    if (message == WM_SETFOCUS && self) {  // the frame hands the focus to its edit
        ::SetFocus(self->editor_);
        return 0;
    }
    // The edit's colours come from the window, which knows the fonts' colours.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)
        return ::SendMessageW(::GetParent(hwnd), message, wParam, lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SpinEdit::EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR selfPointer) {
    auto* self = reinterpret_cast<SpinEdit*>(selfPointer);
    // Up and Down step, as the key policy has it; Alt's keys come as WM_SYSKEYDOWN.
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) &&
        self->control_.KeyPressed({wParam == VK_UP ? Key::Up : Key::Down}))
        return 0;
    if (message == WM_CHAR) {
        // Ctrl with a letter (Ctrl+V...) arrives as a control character, which passes.
        const std::u32string typed(1, static_cast<char32_t>(wParam));
        if (self->control_.Refused(typed, self->DecimalPoint())) return 0;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SpinEdit::ArrowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SpinEdit*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->ArrowMessage(hwnd, message, wParam, lParam);
}

LRESULT SpinEdit::ArrowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const SpinArrow arrow = hwnd == up_ ? SpinArrow::Up : SpinArrow::Down;
    auto over = [hwnd, lParam] {
        RECT r;
        ::GetClientRect(hwnd, &r);
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        return ::PtInRect(&r, p) != FALSE;
    };
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            RECT r;
            ::GetClientRect(hwnd, &r);
            const bool pushed = control_.Pushed(arrow);
            ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
            const HBRUSH ink = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
            for (int row = 0; row < kTriangleHeight; ++row) {
                const Box b = TriangleRow(row, arrow == SpinArrow::Up, r.right, r.bottom, pushed ? 1 : 0);
                RECT line{b.left, b.top, b.left + b.width, b.top + b.height};
                ::FillRect(dc, &line, ink);
            }
            ::EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            control_.ArrowPressed(arrow);
            ::SetCapture(hwnd);
            return 0;
        case WM_MOUSEMOVE:
            control_.ArrowMoved(arrow, over());
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) control_.ArrowTimer(arrow);
            return 0;
        case WM_LBUTTONUP:
            control_.ArrowReleased(arrow, over());
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hwnd) control_.ArrowLost(arrow);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace ponzo::win
