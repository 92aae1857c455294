#include "window/key_policy.h"

#include <algorithm>

namespace ponzo {

KeyEffect KeyEffectFor(const KeyPress& key, Focused focused) {
    // The arrows step a spinner, with any modifier.
    if (focused == Focused::Spinner && key.key == Key::Up) return KeyEffect::StepUp;
    if (focused == Focused::Spinner && key.key == Key::Down) return KeyEffect::StepDown;
    // Alt+C is the close button's letter, wherever the focus is.
    if (key.key == Key::C && key.alt && !key.ctrl) return KeyEffect::Close;
    if (key.ctrl || key.alt) return KeyEffect::Toolkit;
    if (key.key == Key::Tab) return key.shift ? KeyEffect::PreviousStop : KeyEffect::NextStop;
    const bool button = focused == Focused::Button;
    const bool item = focused == Focused::KindItem;
    // The letter alone closes from a push button or radio item, which take no typed
    // characters; in a text field it is typed.
    if (key.key == Key::C && (button || item)) return KeyEffect::Close;
    // Enter clicks the button that has the focus; no button is a default button.
    if (key.key == Key::Enter && button && !key.autoRepeat) return KeyEffect::Click;
    const bool arrow = key.key == Key::Up || key.key == Key::Down || key.key == Key::Left || key.key == Key::Right;
    if (arrow && item) return KeyEffect::OtherKindItem;
    return KeyEffect::Toolkit;
}

std::vector<const Component*> TabStops() {
    std::vector<const Component*> stops;
    for (const Component& c : Components())
        if (c.tabOrder >= 0 && c.visible) stops.push_back(&c);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Component* a, const Component* b) { return a->tabOrder < b->tabOrder; });
    return stops;
}

std::size_t NextTabStop(std::optional<std::size_t> current, std::size_t count, bool backwards) {
    if (count == 0) return 0;
    if (!current || *current >= count) return backwards ? count - 1 : 0;
    return backwards ? (*current + count - 1) % count : (*current + 1) % count;
}

std::optional<bool> ChoiceAnswerFor(const KeyPress& key) {
    if (key.autoRepeat || key.ctrl || key.alt) return std::nullopt;
    if (key.key == Key::Up) return true;
    if (key.key == Key::Down) return false;
    return std::nullopt;
}

}  // namespace ponzo
