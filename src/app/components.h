#pragma once
// The window's components, one row each: the single source of their placement,
// texts, fonts and tab order. Coordinates are client pixels at 96 dpi.
#include <span>

namespace ponzo {

enum class ComponentKind { Label, Edit, Button, CloseButton, Spinner, RadioGroup, Image, SaveDialog };
enum class FontKind { Window, Blue, Large, Teal, None };

struct Component {
    const char* name;
    ComponentKind kind;
    int left, top, width, height;
    const char* text;  // caption, initial text or (radio group) caption
    FontKind font;
    int tabOrder;      // -1: takes no focus
    bool visible;
};

std::span<const Component> Components();
const Component& ComponentNamed(const char* name);

inline constexpr int kClientWidth = 1007;
inline constexpr int kClientHeight = 693;
inline constexpr int kWindowLeft = 5;
inline constexpr int kWindowTop = 17;
inline constexpr const char* kCaption = "ヴェルモラ・ポンゾ錯視（調整法） ponzo project";
inline constexpr const char* kKindItems[2] = {"主観的輪郭", "実線"};

}  // namespace ponzo
