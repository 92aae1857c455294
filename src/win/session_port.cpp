// What a session asks of the Win32 window, Win32's way.
#include "win/form.h"

#include <map>

#include "win/radio_group.h"
#include "win/text.h"

namespace ponzo::win {
namespace {

// The work a session has deferred, by the thread timer that runs it.
std::map<UINT_PTR, std::function<void()>> g_later;

void CALLBACK RunLaterWork(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    const auto it = g_later.find(timer);
    if (it == g_later.end()) return;
    const std::function<void()> work = std::move(it->second);
    g_later.erase(it);
    work();
}

}  // namespace

void Form1::SetKindSilently(int index) { radioGroup_->SetItemIndex(index); }

void Form1::SetReadOnly(const Component& control) {
    if (control.kind == ComponentKind::RadioGroup)
        radioGroup_->SetEnabled(false);
    else
        ::SendMessageW(HwndOf({&control}), EM_SETREADONLY, TRUE, 0);
}

void Form1::SetCaption(const std::string& caption) { ::SetWindowTextW(hwnd_, Wide(caption).c_str()); }

void Form1::CancelLater() {
    for (const auto& [timer, work] : g_later) ::KillTimer(nullptr, timer);
    g_later.clear();
}

void Form1::RunLater(std::function<void()> work) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, RunLaterWork);
    // Without a timer it runs now, late rather than never.
    if (!timer) return work();
    g_later[timer] = std::move(work);
}

void Form1::SetToolTip(const Component& c, const std::string& text) {
    const HWND label = HwndOf({&c});
    std::wstring whole = Wide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = whole.data();
    if (!tip_) {
        tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_,
                                 nullptr);
        // A static control lets the mouse through to the window beneath unless it
        // notifies; the tooltip needs the mouse over the label itself.
        ::SetWindowLongPtrW(label, GWL_STYLE, ::GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
        ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace ponzo::win
