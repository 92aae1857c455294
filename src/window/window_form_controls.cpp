// The window's controls as both toolkits make them: built, placed, clicked, keyed
// and tabbed through by the same rules; the toolkit only carries each step out.
#include <algorithm>
#include <sstream>

#include "core/convert.h"
#include "core/parameters.h"
#include "window/look.h"
#include "window/session_driver.h"
#include "window/texts.h"
#include "window/window_form.h"

namespace ponzo {
namespace {

bool Beneath(const Component& c) { return c.kind == ComponentKind::Label || c.kind == ComponentKind::Image; }

Focused FocusedKind(const std::optional<Control>& at) {
    if (!at) return Focused::Nothing;
    if (at->item >= 0) return Focused::KindItem;
    switch (at->component->kind) {
        case ComponentKind::Edit: return Focused::TextField;
        case ComponentKind::Spinner: return Focused::Spinner;
        case ComponentKind::Button:
        case ComponentKind::CloseButton: return Focused::Button;
        default: return Focused::Nothing;
    }
}

}  // namespace

std::string WindowForm::CaptionOf(const Component& c, const char* japanese) const {
    if (WindowLanguage() == Language::Japanese) return japanese;
    return CaptionFitting(japanese, c, [&](std::string_view text) { return CaptionWidth(c, text); });
}

void WindowForm::Build() {
    for (bool beneath : {false, true})
        for (const Component& c : Components()) {
            if (c.kind == ComponentKind::SaveDialog || Beneath(c) != beneath) continue;  // never opened
            std::array<std::string, 2> items;  // a radio group's alone
            if (c.kind == ComponentKind::RadioGroup) items = {CaptionOf(c, kKindItems[0]), CaptionOf(c, kKindItems[1])};
            Make(c, CaptionOf(c, c.text), items);
            made_.push_back(&c);
        }
    for (const char* name : {"Button1", "Button3", "Button4", "Button5", "BitBtn1", "Edit6", "Image1", "Image2"})
        (void)ComponentNamed(name);  // the table has every control the window wires
    SetKindSilently(ParseInteger(DefaultText(Parameter::Kind)));
}

void WindowForm::Layout(const LayoutScale& scale) {
    scale_ = scale;
    const auto& s = scale;
    for (const Component* made : made_) {
        const Component& c = *made;
        switch (c.kind) {
            case ComponentKind::Image:
                Place({&c}, {s(c.left), s(c.top), Raster::kWidth, Raster::kHeight});
                break;
            case ComponentKind::Spinner:
                // The widths the handlers set (numbers hidden or shown) are device
                // pixels as given, at any scale.
                Place({&c}, {s(c.left), s(c.top), laidOut_ ? Bounds({&c}).width : c.width, s(c.height)});
                break;
            case ComponentKind::Label:
                PlaceLabel(c);
                break;
            case ComponentKind::RadioGroup:
                Place({&c}, {s(c.left), s(c.top), s(c.width), s(c.height)});
                for (int i = 0; i < 2; ++i) {
                    const ItemPlace item = KindItemPlace(i, c.width);
                    Place({&c, i}, {s(c.left + item.left), s(c.top + item.top), s(item.width), s(item.height)});
                }
                break;
            default:
                Place({&c}, {s(c.left), s(c.top), s(c.width), s(c.height)});
                break;
        }
    }
    laidOut_ = true;
}

// A label's width follows its text in the face actually used.
void WindowForm::PlaceLabel(const Component& c) {
    const auto measure = [&](std::string_view text) { return TextWidth(c, text); };
    if (!dataFileName_.empty() && std::string_view(c.name) == "Label32") {
        const LabelPlace place = DataFileLabel(dataFileName_, scale_, measure);
        SetTextSilently(c, place.text);
        Place({&c}, {place.left, place.top, place.width, place.height});
        return;
    }
    int width = measure(Text({&c}));
    // An English caption never runs into the control beside it.
    if (WindowLanguage() != Language::Japanese) width = std::min(width, scale_(CaptionRoom(c)));
    Place({&c}, {scale_(c.left), scale_(c.top), width, scale_(c.height)});
}

void WindowForm::ShowDataFile(const std::string& fileName, const std::string& path) {
    const Component& label = ComponentNamed("Label32");
    dataFileName_ = fileName;
    SetToolTip(label, path);
    PlaceLabel(label);
}

void WindowForm::Clicked(const Component& c) {
    if (c.action == Action::Close)
        CloseWindow();  // it closes the window, and runs nothing else
    else
        RunControlAction(c.action);
}

bool WindowForm::KeyDown(std::optional<Control> at, const KeyPress& press) {
    // A forced-choice answer, whatever has the focus, goes no further.
    if (KeyPressed(press)) return true;
    // Enter in the background field settles the grey level typed there.
    if (at && at->item < 0 && at->component->action == Action::Edit6Change && press.key == Key::Enter &&
        !press.ctrl && !press.alt)
        BackgroundSettled();
    const Focused focused = FocusedKind(at);
    switch (KeyEffectFor(press, focused)) {
        case KeyEffect::Close:
            CloseWindow();
            return true;
        case KeyEffect::Click:
            Click(*at);
            return true;
        case KeyEffect::NextStop:
        case KeyEffect::PreviousStop:
            MoveTab(press.shift);
            return true;
        case KeyEffect::OtherKindItem: {
            // The focus moves first, so the next trial the choice runs can move it on.
            const Control other{at->component, 1 - at->item};
            Focus(other, true);
            Click(other);
            return true;
        }
        default:
            // A held Enter on a button clicks once: its repeats do nothing.
            return press.key == Key::Enter && press.autoRepeat && focused == Focused::Button;
    }
}

// The controls Tab visits, by the shared tab order; the radio group by its selected
// item, left out while that item cannot take the focus.
void WindowForm::MoveTab(bool backwards) {
    std::vector<Control> stops;
    for (const Component* c : TabStops()) {
        Control stop{c};
        if (c->kind == ComponentKind::RadioGroup) {
            stop.item = KindIndex();
            if (stop.item < 0 || stop.item > 1 || !CanFocus(stop)) continue;
        }
        stops.push_back(stop);
    }
    if (stops.empty()) return;
    const std::optional<Control> focus = FocusedControl();
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (focus && (stops[i] == *focus || (stops[i].item >= 0 && focus->item >= 0))) at = i;
    Focus(stops[NextTabStop(at, stops.size(), backwards)], true);
}

std::string WindowForm::DumpControls() const {
    std::ostringstream out;
    const std::optional<Control> focus = FocusedControl();
    std::string focusName = "-";
    const auto line = [&](const Control& c, const std::string& name, const std::string& text) {
        const Box b = Bounds(c);
        out << name << '\t' << (Visible(c) ? 1 : 0) << '\t' << b.left << ' ' << b.top << ' ' << b.width << ' '
            << b.height << '\t' << text << '\n';
        if (focus && *focus == c) focusName = name;
    };
    for (const Component* c : made_) line({c}, c->name, Text({c}));
    const Component& group = ComponentNamed("RadioGroup1");
    for (int i = 0; i < 2; ++i)
        line({&group, i}, "RadioGroup1." + std::to_string(i),
             std::string(KindIndex() == i ? "checked" : "") + '\t' + Text({&group, i}));
    out << "focus\t" << focusName << '\n';
    return out.str();
}

}  // namespace ponzo
