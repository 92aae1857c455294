#pragma once
// The kind group as the classic controls have it: two plain radio buttons above a
// captioned frame, checked by the window itself, so that the selection changes only
// when the other item is chosen.
#include <windows.h>

#include <array>
#include <string>

#include "window/components.h"

namespace ponzo::win {

class RadioGroup {
public:
    // The frame gets frameId, the items firstItemId and the next; style is the
    // children's common style.
    RadioGroup(HWND parent, int frameId, int firstItemId, DWORD style, const std::wstring& caption,
               const std::array<std::wstring, 2>& items);

    HWND Frame() const { return frame_; }
    HWND Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    // The item hwnd is, or -1.
    int ItemOf(HWND hwnd) const;
    int ItemIndex() const { return index_; }
    // Checks the item and unchecks the other; runs nothing.
    void SetItemIndex(int index);
    // The selected item, when it can take the focus; nullptr when not.
    HWND SelectedItem() const;
    void SetEnabled(bool enabled);
    // The frame at the component's place and the items inside it, at the scale.
    void Place(const Component& c, const LayoutScale& s, HFONT font);

private:
    HWND frame_ = nullptr;
    std::array<HWND, 2> items_{};
    int index_ = 0;
};

}  // namespace ponzo::win
