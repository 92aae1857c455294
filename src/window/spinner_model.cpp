#include "window/spinner_model.h"

#include <algorithm>

namespace ponzo {
namespace {

bool Accepted(char32_t c) { return c < 0x20 || c == 0x7F || (c >= U'0' && c <= U'9') || c == U'+' || c == U'-'; }

}  // namespace

SpinnerLayout ArrangeSpinner(int width, int height) {
    const int column = height - 5;
    const int upHeight = column / 2;
    const int downTop = upHeight - 1;
    return {{0, 0, std::max(0, width - 21), height - 3},
            {width - 20, 0, kArrowWidth, upHeight},
            {width - 20, downTop, kArrowWidth, column - downTop}};
}

Box TriangleRow(int row, bool up, int width, int height, int shift) {
    const int left = (width - kTriangleWidth) / 2 + shift;
    const int top = (height - kTriangleHeight) / 2 + shift;
    const int half = up ? row : kTriangleHeight - 1 - row;
    return {left + kTriangleWidth / 2 - half, top + row, 2 * half + 1, 1};
}

bool SpinnerRefuses(std::u32string_view typed, std::u32string_view decimalPoint) {
    if (typed.find(U'\r') != std::u32string_view::npos) return true;
    if (typed.empty() || (!decimalPoint.empty() && typed == decimalPoint)) return false;
    return !std::all_of(typed.begin(), typed.end(), Accepted);
}

bool SpinnerChanges::Edited(const std::u16string& now) {
    if (now == last_) return false;
    last_ = now;
    return true;
}

int ArrowPress::Press() {
    held_ = inside_ = true;
    stopped_ = false;
    return kRepeatDelayMs;
}

bool ArrowPress::Moved(bool over) {
    if (!held_ || over == inside_) return false;
    inside_ = over;
    return true;
}

int ArrowPress::Tick(bool& fire) const {
    fire = held_ && inside_ && !stopped_;
    return kRepeatIntervalMs;
}

bool ArrowPress::Release(bool over) {
    const bool step = held_ && over && !stopped_;
    held_ = false;
    return step;
}

void ArrowPress::Stop() {
    stopped_ = true;
    held_ = false;
}

}  // namespace ponzo
