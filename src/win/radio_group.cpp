/*
 * Builds two radio buttons and their frame as children of the given parent, and keeps the checked
 * state in step with an index. The buttons do not check themselves, so SetItemIndex has to be
 * called for a mark to appear or move, the first one included.
 */
#include "win/radio_group.h"

namespace ponzo::win {
namespace {

// For a child window the menu argument carries the control's id.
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

// A null handle matches nothing, even if an item's own handle is null.
int RadioGroup::ItemOf(HWND hwnd) const {
    for (int i = 0; i < 2; ++i)
        if (hwnd && hwnd == items_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void RadioGroup::SetItemIndex(int index) {
    index_ = index;
    // BM_SETCHECK sends no BN_CLICKED, so setting the index from code does not come back as a
    // click.
    for (int i = 0; i < 2; ++i)
        ::SendMessageW(Item(i), BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioGroup::SetEnabled(bool enabled) {
    for (HWND item : items_) ::EnableWindow(item, enabled ? TRUE : FALSE);
}

}  // namespace ponzo::win
