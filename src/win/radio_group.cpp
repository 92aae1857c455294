#include "win/radio_group.h"

#include "window/look.h"


namespace ponzo::win {
namespace {

HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

RadioGroup::RadioGroup(HWND parent, int frameId, int firstItemId, DWORD style, const std::wstring& caption,
                       const std::array<std::wstring, 2>& items) {
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    // The items above their frame.
    for (int i = 0; i < 2; ++i)
        items_[static_cast<std::size_t>(i)] =
            ::CreateWindowExW(0, L"BUTTON", items[static_cast<std::size_t>(i)].c_str(), style | BS_RADIOBUTTON | BS_NOTIFY, 0, 0, 0,
                              0, parent, Id(firstItemId + i), instance, nullptr);
    frame_ = ::CreateWindowExW(0, L"BUTTON", caption.c_str(), style | BS_GROUPBOX, 0, 0, 0, 0, parent, Id(frameId),
                               instance, nullptr);
}

int RadioGroup::ItemOf(HWND hwnd) const {
    for (int i = 0; i < 2; ++i)
        if (hwnd && hwnd == items_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void RadioGroup::SetItemIndex(int index) {
    index_ = index;
    for (int i = 0; i < 2; ++i)
        ::SendMessageW(Item(i), BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

HWND RadioGroup::SelectedItem() const {
    if (index_ < 0 || index_ > 1 || !::IsWindowEnabled(Item(index_))) return nullptr;
    return Item(index_);
}

void RadioGroup::SetEnabled(bool enabled) {
    for (HWND item : items_) ::EnableWindow(item, enabled ? TRUE : FALSE);
}

void RadioGroup::Place(const Component& c, const LayoutScale& s, HFONT font) {
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SendMessageW(frame_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowPos(frame_, nullptr, s(c.left), s(c.top), s(c.width), s(c.height), flags);
    for (int i = 0; i < 2; ++i) {
        ::SendMessageW(Item(i), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        const ItemPlace place = KindItemPlace(i, c.width);
        ::SetWindowPos(Item(i), nullptr, s(c.left + place.left), s(c.top + place.top), s(place.width),
                       s(place.height), flags);
    }
}

}  // namespace ponzo::win
