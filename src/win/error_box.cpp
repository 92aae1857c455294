#include "win/error_box.h"

#include "win/text.h"

namespace ponzo::win {

void MessageErrorBox::Show(const std::string& caption, const std::string& text) {
    // A hidden owner (an error during start-up) would hide the box with it.
    const HWND parent = owner && ::IsWindowVisible(owner) ? owner : nullptr;
    ::MessageBoxW(parent, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

void MessageErrorBox::Inform(const std::string& caption, const std::string& text) {
    ::MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ponzo::win
