#pragma once
// The window's components, one row each: the single source of their placement,
// texts, fonts and tab order. Coordinates are client pixels at 96 dpi.
#include <optional>
#include <span>

#include "procedure/trial_cycle.h"

namespace ponzo {

enum class ComponentKind { Label, Edit, Button, CloseButton, Spinner, RadioGroup, Image, SaveDialog };
enum class FontKind { Window, Blue, Large, Teal, None };
// What a control's event runs: a click of a button, a change of the background
// field, a choice of the kind. Close closes the window and runs nothing else.
enum class Action { None, Button1Click, Button2Click, Button3Click, Button4Click, Button5Click, Close, Edit6Change,
                    RadioGroup1Click };

struct Component {
    const char* name;
    ComponentKind kind;
    int left, top, width, height;
    const char* text;  // caption, initial text or (radio group) caption
    FontKind font;
    int tabOrder;      // -1: takes no focus
    bool visible;
    Action action = Action::None;
};

std::span<const Component> Components();
const Component& ComponentNamed(const char* name);

// The handler an action runs on the trial cycle; None and Close run none.
void RunAction(Action action, TrialCycle& trial);

// The text fields and spinners the handlers read, by their components, and back.
const Component& ComponentOf(Field field);
const Component& ComponentOf(Spinner spinner);
std::optional<Field> FieldOf(const Component& c);
std::optional<Spinner> SpinnerOf(const Component& c);

inline constexpr int kClientWidth = 1007;
inline constexpr int kClientHeight = 693;
inline constexpr int kWindowLeft = 5;
inline constexpr int kWindowTop = 17;
inline constexpr const char* kCaption = "ヴェルモラ・ポンゾ錯視（調整法） ponzo project";
inline constexpr const char* kKindItems[2] = {"主観的輪郭", "実線"};

// The character heights of the window font and of the large font at 96 dpi.
inline constexpr int kWindowFontHeight = 19;
inline constexpr int kLargeFontHeight = 27;

// The layout at another resolution, where the toolkit does not scale it itself: the
// window font's height follows the dpi (rounded as Windows' MulDiv rounds, a half
// away from zero), and when that differs from 19 every position and size of the
// table, the client size and the fonts are multiplied by the new height over 19.
// The stimulus images are no part of it: they stay 400 x 400 device pixels.
struct LayoutScale {
    int fontHeight = kWindowFontHeight;  // the window font's character height

    int operator()(int length) const;
    bool Identity() const { return fontHeight == kWindowFontHeight; }
};
LayoutScale LayoutScaleForDpi(int dpi);

}  // namespace ponzo
