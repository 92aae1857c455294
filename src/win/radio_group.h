#pragma once
// The kind group as the classic controls have it: two plain radio buttons above a
// captioned frame, checked by the window itself, so that the selection changes only
// when the other item is chosen.
#include <windows.h>

#include <array>
#include <string>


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
    void SetEnabled(bool enabled);

private:
    HWND frame_ = nullptr;
    std::array<HWND, 2> items_{};
    int index_ = 0;
};

}  // namespace ponzo::win
