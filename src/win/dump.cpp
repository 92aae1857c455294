// The window's own account of itself for the tests under Wine, which cannot reach
// into the window as the offscreen tests do on Linux.
#include <sstream>
#include <string_view>

#include "win/form.h"
#include "win/radio_group.h"
#include "win/spin_edit.h"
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
    const HWND focus = ::GetFocus();
    std::string focusName = "-";
    auto line = [&](const std::string& name, HWND w, const std::string& text) {
        RECT r;
        ::GetWindowRect(w, &r);
        POINT corner{r.left, r.top};
        ::ScreenToClient(hwnd_, &corner);
        out << name << '\t' << (::IsWindowVisible(w) ? 1 : 0) << '\t' << corner.x << ' ' << corner.y << ' '
            << (r.right - r.left) << ' ' << (r.bottom - r.top) << '\t' << text << '\n';
    };
    for (const Child& control : controls_) {
        const Component& c = *control.component;
        std::string text = Utf8(WindowText(control.hwnd));
        if (c.kind == ComponentKind::Spinner) {
            const SpinEdit& spin = Spin(std::string_view(c.name) == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2);
            text = Utf8(spin.Text());
            if (focus == spin.Editor()) focusName = c.name;
        }
        if (focus == control.hwnd) focusName = c.name;
        line(c.name, control.hwnd, text);
    }
    for (int i = 0; i < 2; ++i) {
        const HWND item = radioGroup_->Item(i);
        const std::string name = "RadioGroup1." + std::to_string(i);
        // Whether it is checked, then its caption.
        const bool checked = ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
        line(name, item, std::string(checked ? "checked" : "") + '\t' + Utf8(WindowText(item)));
        if (focus == item) focusName = name;
    }
    out << "focus\t" << focusName << '\n';
    if (tip_) {
        // Label32's tooltip, as the tooltip control holds it.
        std::wstring tip(4096, L'\0');
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(Named("Label32").hwnd);
        tool.lpszText = tip.data();
        ::SendMessageW(tip_, TTM_GETTEXTW, tip.size(), reinterpret_cast<LPARAM>(&tool));
        out << "Label32.tip\t" << Utf8(tip.c_str()) << '\n';
    }
    return out.str();
}

}  // namespace ponzo::win
