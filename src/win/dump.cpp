// The window's own account of itself for the tests under Wine, which cannot reach
// into the window as the offscreen tests do on Linux.
#include <sstream>

#include "win/form.h"
#include "win/text.h"

namespace ponzo::win {

std::string Form1::Dump() const {
    std::ostringstream out;
    POINT origin{0, 0};
    ::ClientToScreen(hwnd_, &origin);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const char* state = ::IsIconic(application_) || ::IsIconic(hwnd_) ? "minimized"
                        : ::IsZoomed(hwnd_)                             ? "maximized"
                                                                        : "normal";
    out << "window\t" << Utf8(WindowText(hwnd_)) << '\t' << dpi_ << '\t' << origin.x << ' ' << origin.y << '\t'
        << client.right << ' ' << client.bottom << '\t' << state << '\n';
    // The window the task bar lists: the window's owner, when it owns it.
    const HWND owner = ::GetWindow(hwnd_, GW_OWNER);
    out << "owner\t" << (owner ? Utf8(WindowText(owner)) : std::string("-")) << '\t'
        << (owner && ::IsWindowVisible(owner) ? 1 : 0) << '\t'
        << ((::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_APPWINDOW) ? "appwindow" : "owned") << '\n';
    out << DumpControls();
    if (tip_) {
        // Label32's tooltip, as the tooltip control holds it.
        std::wstring tip(4096, L'\0');
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(HwndOf({&ComponentNamed("Label32")}));
        tool.lpszText = tip.data();
        ::SendMessageW(tip_, TTM_GETTEXTW, tip.size(), reinterpret_cast<LPARAM>(&tool));
        out << "Label32.tip\t" << Utf8(tip.c_str()) << '\n';
    }
    return out.str();
}

}  // namespace ponzo::win
