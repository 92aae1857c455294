/*
 * Keeps one constant table of the window's controls and answers lookups in it, by name or by the
 * field and spinner enums, in both directions. The enum lookups go through two name lists, so a
 * control's name ties an enum value to its row. A row's action value is turned into a call on the
 * trial cycle, which the caller supplies. Apart from the table, layout scaling derives a font
 * height from the dpi and then multiplies lengths by it. Nothing here changes after start-up, and
 * the calls need no order.
 */
#include "window/components.h"

#include "core/parameters.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace ponzo {
namespace {

using K = ComponentKind;
using F = FontKind;
using A = Action;

// Names are keys compared at run time, so renaming a row here without its entry in the name lists
// compiles but makes ComponentOf throw. Rows are grouped by area, not by focus: tab orders run
// from 0 to 17 without repeats, starting at BitBtn1, then Button1, then Edit1. A row that gives no
// action gets Action::None.
constexpr std::array kComponents = {
    // Stimulus images.
    Component{"Label26", K::Label, 0, 20, 84, 19, "テスト刺激", F::Window, -1, true},
    Component{"Image1", K::Image, 88, 8, 400, 400, "", F::None, -1, true},
    Component{"Image2", K::Image, 512, 8, 400, 400, "", F::None, -1, true},
    Component{"Label27", K::Label, 916, 20, 76, 19, "比較刺激", F::Window, -1, true},
    Component{"Button2", K::Button, 624, 340, 173, 41, "比較刺激図形描画", F::Window, 5, false, A::Button2Click},
    // Test-stimulus parameters.
    Component{"Label3", K::Label, 192, 524, 76, 19, "棒の位置", F::Window, -1, true},
    Component{"Edit7", K::Edit, 280, 504, 57, 27, DefaultText(Parameter::UpperRow), F::Blue, 15, true},
    Component{"Edit8", K::Edit, 280, 532, 57, 27, DefaultText(Parameter::LowerRow), F::Blue, 16, true},
    Component{"Label2", K::Label, 196, 576, 72, 19, "棒の長さ", F::Window, -1, true},
    Component{"Edit2", K::Edit, 280, 572, 57, 27, DefaultText(Parameter::Length), F::Blue, 13, true},
    Component{"Label1", K::Label, 128, 612, 138, 19, "パックマンの直径", F::Window, -1, true},
    Component{"Edit1", K::Edit, 280, 608, 57, 27, DefaultText(Parameter::Diameter), F::Blue, 2, true},
    Component{"Label13", K::Label, 344, 608, 45, 19, "pixels", F::Window, -1, true},
    Component{"Label9", K::Label, 120, 640, 150, 19, "パックマンの明るさ", F::Window, -1, true},
    Component{"Edit5", K::Edit, 280, 636, 57, 27, DefaultText(Parameter::InducerGrey), F::Blue, 3, true},
    Component{"Label10", K::Label, 344, 640, 117, 19, "（0黒～255白）", F::Window, -1, true},
    Component{"Label8", K::Label, 156, 668, 107, 19, "背景の明るさ", F::Window, -1, true},
    Component{"Edit6", K::Edit, 280, 664, 57, 27, DefaultText(Parameter::BackgroundGrey), F::Blue, 4, true, A::Edit6Change},
    Component{"Label11", K::Label, 344, 668, 117, 19, "（0黒～255白）", F::Window, -1, true},
    Component{"RadioGroup1", K::RadioGroup, 468, 536, 165, 97, "テスト刺激の種類", F::Window, 17, true, A::RadioGroup1Click},
    // Comparison controls.
    Component{"Label6", K::Label, 512, 428, 186, 19, "比較刺激の上棒の長さ", F::Blue, -1, true},
    Component{"SpinEdit1", K::Spinner, 708, 416, 21, 37, DefaultText(Parameter::UpperComparison), F::Large, 6, true},
    Component{"Label24", K::Label, 736, 428, 45, 19, "pixels", F::Window, -1, true},
    Component{"Label5", K::Label, 512, 468, 186, 19, "比較刺激の下棒の長さ", F::Blue, -1, true},
    Component{"SpinEdit2", K::Spinner, 708, 460, 21, 37, DefaultText(Parameter::LowerComparison), F::Large, 7, true},
    Component{"Label25", K::Label, 736, 464, 45, 19, "pixels", F::Window, -1, true},
    Component{"Button1", K::Button, 800, 428, 153, 53, "次の試行", F::Large, 1, true, A::Button1Click},
    Component{"Button4", K::Button, 660, 504, 109, 33, "結果を見る", F::Window, 12, true, A::Button4Click},
    Component{"Button5", K::Button, 780, 504, 101, 33, "数値を隠す", F::Window, 14, true, A::Button5Click},
    // Saving and closing.
    Component{"Button3", K::Button, 680, 584, 157, 37, "テスト刺激を保存", F::Window, 8, true, A::Button3Click},
    Component{"Label28", K::Label, 680, 624, 154, 19, "保存先とファイル名", F::Window, -1, true},
    Component{"Edit3", K::Edit, 680, 644, 249, 27, "c:\\stimulus.bmp", F::Window, 9, true},
    Component{"Label32", K::Label, 680, 676, 251, 19, "データの保存機能はありません", F::Teal, -1, true},
    Component{"BitBtn1", K::CloseButton, 876, 604, 109, 29, "閉じる(&C)", F::Window, 0, true, A::Close},
    Component{"SaveDialog1", K::SaveDialog, 0, 0, 0, 0, "", F::None, -1, false},
    // Fields no operation reads.
    Component{"Edit4", K::Edit, 524, 656, 57, 27, "50", F::Blue, 10, true},
    Component{"Edit13", K::Edit, 584, 656, 57, 27, "250", F::Blue, 11, true},
};
// The array deduces its size from the rows, so adding or dropping one stops the build until this
// count is changed too.
static_assert(kComponents.size() == 37);

// The fields and spinners by the names the table gives them, in the order of
// their enums.
constexpr const char* kFieldNames[] = {"Edit1", "Edit2", "Edit3", "Edit5", "Edit6", "Edit7", "Edit8"};
constexpr const char* kSpinnerNames[] = {"SpinEdit1", "SpinEdit2"};

}  // namespace

// The table has static storage, so the span and references to its rows stay valid for the whole
// run.
std::span<const Component> Components() { return kComponents; }

// Walks the rows in order and returns the first match by content; an unknown name throws, with
// that name as the message.
const Component& ComponentNamed(const char* name) {
    for (const Component& c : kComponents)
        if (std::strcmp(c.name, name) == 0) return c;
    throw std::out_of_range(name);
}

void RunAction(Action action, TrialCycle& trial) {
    switch (action) {
        case Action::Button1Click: return trial.Button1Click();
        case Action::Button2Click: return trial.Button2Click();
        case Action::Button3Click: return trial.Button3Click();
        case Action::Button4Click: return trial.Button4Click();
        case Action::Button5Click: return trial.Button5Click();
        case Action::Edit6Change: return trial.Edit6Change();
        case Action::RadioGroup1Click: return trial.RadioGroup1Click();
        // Named instead of left to a default, so a compiler that checks switches can warn when a
        // new action has no case.
        case Action::None:
        case Action::Close: return;
    }
}

// The enum value indexes the list unchecked, so it must be one the list covers.
const Component& ComponentOf(Field field) { return ComponentNamed(kFieldNames[static_cast<int>(field)]); }

const Component& ComponentOf(Spinner spinner) { return ComponentNamed(kSpinnerNames[static_cast<int>(spinner)]); }

// The inverse of ComponentOf: the position in the list becomes the enum value, so "Edit7" gives 5.
// Edits outside the list, such as Edit4 and Edit13, give nullopt.
std::optional<Field> FieldOf(const Component& c) {
    for (int i = 0; i < static_cast<int>(std::size(kFieldNames)); ++i)
        if (std::strcmp(c.name, kFieldNames[i]) == 0) return static_cast<Field>(i);
    return std::nullopt;
}

std::optional<Spinner> SpinnerOf(const Component& c) {
    for (int i = 0; i < static_cast<int>(std::size(kSpinnerNames)); ++i)
        if (std::strcmp(c.name, kSpinnerNames[i]) == 0) return static_cast<Spinner>(i);
    return std::nullopt;
}

namespace {

// a * b / c rounded to the nearest integer, a half away from zero.
int MulDivRounded(int a, int b, int c) {
    // Widened before multiplying, so the product of two ints cannot overflow.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    // Division truncates towards zero, so half is added away from zero first; c must be positive.
    // For 19 * 144 / 96, (2736 + 48) / 96 gives 29 from an exact 28.5.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

// Each length is rounded on its own, so a scaled left plus a scaled width can differ by a pixel
// from the scaled right edge. At height 24, a width of 57 becomes 72; at 19 lengths come back
// unchanged.
int LayoutScale::operator()(int length) const { return MulDivRounded(length, fontHeight, kWindowFontHeight); }

// A dpi of zero or less counts as 96. 120 dpi gives height 24, while 97 and 98 still round to 19
// and leave the layout unscaled.
LayoutScale LayoutScaleForDpi(int dpi) { return {MulDivRounded(kWindowFontHeight, dpi > 0 ? dpi : 96, 96)}; }

}  // namespace ponzo
