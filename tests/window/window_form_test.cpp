// The one Form1 both windows run, over a toolkit that only records: what is made in
// which order, where it stands at two scales, and what the window's own keys, Tab
// and clicks do for each focused control. Both toolkits carry these steps out; what
// the Win32 window does is so tested on Linux too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "window/look.h"
#include "window_key_cases.h"
#include "window/texts.h"
#include "window/window_form.h"

namespace ponzo {
namespace {

// The key used in all the maps below. A negative item means the control itself, as in "Edit1"; an
// item of the radio group gets its index appended, as in "RadioGroup1.1".
std::string NameOf(const Control& c) {
    return c.item < 0 ? c.component->name : std::string(c.component->name) + "." + std::to_string(c.item);
}

// Every character 10 pixels wide, in every font.
int Width(std::string_view text) {
    int n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Ten pixels a character make long texts overflow the window quickly: a name of 204 characters
    // measures 2040.
    return 10 * n;
}

class RecordingForm : public WindowForm {
public:
    explicit RecordingForm(const LayoutScale& scale = {}) {
        // Build and Layout call the virtual functions overridden below. They are called here
        // because from the base's constructor the calls would not reach these overrides or find
        // the maps built.
        Build();
        Layout(scale);
    }
    using WindowForm::Clicked;
    using WindowForm::DumpControls;
    using WindowForm::KeyDown;
    using WindowForm::Layout;
    using WindowForm::ShowDataFile;

    // Writes the width straight into the recorded box, so a later Layout finds it through Bounds,
    // as it would on a real control.
    void SetSpinnerWidth(Spinner s, int width) override { boxes[ComponentOf(s).name].width = width; }
    int KindIndex() const override { return kind; }

    std::vector<std::string> made, clicks, repainted;
    std::map<std::string, std::string> texts, tips;
    std::map<std::string, Box> boxes;
    // CanFocus only asks whether a name is present, so an entry counts as disabled whatever its
    // value. Controls made read-only land here too.
    std::map<std::string, bool> disabled;
    std::optional<Control> focus;
    bool byTab = false, closed = false;
    // Starts at -1, no item chosen, so that a test can tell that building the form chose one.
    int kind = -1;

private:
    void Make(const Component& c, const std::string& text, const std::array<std::string, 2>& items) override {
        made.push_back(c.name);
        texts[c.name] = text;
        if (c.kind == ComponentKind::RadioGroup)
            for (int i = 0; i < 2; ++i) texts[NameOf({&c, i})] = items[static_cast<std::size_t>(i)];
    }
    void Place(Control c, const Box& box) override { boxes[NameOf(c)] = box; }
    Box Bounds(Control c) const override { return boxes.at(NameOf(c)); }
    bool Visible(Control c) const override { return c.component->visible; }
    int CaptionWidth(const Component&, std::string_view text) const override { return Width(text); }
    int TextWidth(const Component&, std::string_view text) override { return Width(text); }
    std::string Text(Control c) const override { return texts.at(NameOf(c)); }
    void SetTextSilently(const Component& c, const std::string& text) override { texts[c.name] = text; }
    void SetToolTip(const Component& c, const std::string& text) override { tips[c.name] = text; }
    void Focus(Control c, bool tab) override {
        focus = c;
        byTab = tab;
    }
    std::optional<Control> FocusedControl() const override { return focus; }
    bool CanFocus(Control c) const override { return !disabled.count(NameOf(c)); }
    // As both toolkits do: a button runs its handler, a kind item not yet chosen
    // is chosen and runs the kind's.
    void Click(Control c) override {
        clicks.push_back(NameOf(c));
        if (c.item < 0) return Clicked(*c.component);
        if (c.item == kind) return;
        // Stored before the handler runs, so that KindIndex already gives the new item when the
        // handler asks for it.
        kind = c.item;
        RunControlAction(Action::RadioGroup1Click);
    }
    void Repaint(int view) override { repainted.push_back(view == 0 ? "Image1" : "Image2"); }
    void SetKindSilently(int index) override { kind = index; }
    void SetReadOnly(const Component& c) override { disabled[c.name] = true; }
    void SetCaption(const std::string&) override {}
    // Runs the work at once instead of queueing it, so these tests see its effects without an
    // event loop.
    void RunLater(std::function<void()> work) override { work(); }
    void CloseWindow() override { closed = true; }
};

Control At(const char* name, int item = -1) { return {&ComponentNamed(name), item}; }

TEST(WindowForm, MakesTheControlsAboveTheLabelsAndImagesAndStartsWithTheTablesKind) {
    const RecordingForm form;
    std::vector<std::string> expected;
    // The first pass collects the controls that are neither label nor image, the second the labels
    // and images, each in table order. The save dialog is left out because no control is made for
    // it.
    for (bool beneath : {false, true})
        for (const Component& c : Components())
            if (c.kind != ComponentKind::SaveDialog &&
                (c.kind == ComponentKind::Label || c.kind == ComponentKind::Image) == beneath)
                expected.push_back(c.name);
    EXPECT_EQ(form.made, expected);
    EXPECT_EQ(form.kind, 0);
    EXPECT_EQ(form.texts.at("RadioGroup1.1"), kKindItems[1]);
}

TEST(WindowForm, PlacesEveryControlAtItsScaleTheImagesOneToOneAndTheSpinnersAsTheHandlersLeftThem) {
    // A new form for each scale, since the first layout treats the spinners differently from later
    // ones.
    for (const int dpi : {96, 144}) {
        const LayoutScale s = LayoutScaleForDpi(dpi);
        RecordingForm form(s);
        const Component& edit = ComponentNamed("Edit1");
        EXPECT_EQ(form.boxes.at("Edit1"), (Box{s(edit.left), s(edit.top), s(edit.width), s(edit.height)})) << dpi;
        const Component& image = ComponentNamed("Image2");
        // Only the image's corner is scaled. Its size stays 400 by 400 device pixels, so one pixel
        // of the painting remains one pixel on the screen.
        EXPECT_EQ(form.boxes.at("Image2"), (Box{s(image.left), s(image.top), 400, 400})) << dpi;
        const Component& label = ComponentNamed("Label1");
        EXPECT_EQ(form.boxes.at("Label1").width, Width(label.text)) << "a label is as wide as its text";
        const Component& group = ComponentNamed("RadioGroup1");
        // An item's place is relative to its group, so the two offsets are added first and scaled
        // once; scaling each alone could round to a different pixel.
        const ItemPlace item = KindItemPlace(1, group.width);
        EXPECT_EQ(form.boxes.at("RadioGroup1.1"),
                  (Box{s(group.left + item.left), s(group.top + item.top), s(item.width), s(item.height)}));
        // The first layout gives a spinner its table width; later ones keep what the
        // handlers set, in device pixels.
        EXPECT_EQ(form.boxes.at("SpinEdit1").width, ComponentNamed("SpinEdit1").width);
        form.SetSpinnerWidth(Spinner::SpinEdit1, 70);
        // A second layout at yet another scale must leave the 70 as it is, neither scaled nor put
        // back to the table's width.
        form.Layout(LayoutScaleForDpi(192));
        EXPECT_EQ(form.boxes.at("SpinEdit1").width, 70);
    }
}

TEST(WindowForm, TheDataFileLabelIsShortenedToTheWindowsEdgeWithTheWholePathInItsTip) {
    RecordingForm form;
    const std::string name(200, 'x');
    form.ShowDataFile(name + ".csv", "/data/" + name + ".csv");
    const Box box = form.boxes.at("Label32");
    EXPECT_LE(box.left + box.width, kClientWidth);
    // These three bytes are the ellipsis in UTF-8. It shows that the name was cut, while the tip
    // below keeps the full path.
    EXPECT_NE(form.texts.at("Label32").find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(form.tips.at("Label32"), "/data/" + name + ".csv");
    // The shortened text depends on the scale, so a new layout has to fit the label again; merely
    // scaling its old box would not prove that it ends inside the window.
    form.Layout(LayoutScaleForDpi(144));
    EXPECT_LE(form.boxes.at("Label32").left + form.boxes.at("Label32").width, LayoutScaleForDpi(144)(kClientWidth))
        << "placed again for the new scale";
}

TEST(WindowForm, TheWindowsOwnKeysForEachFocusedControl) {
    for (const WindowKeyCase& k : WindowKeyCases()) {
        RecordingForm form;
        std::optional<Control> at;
        const std::string focused = k.focused;
        // "RadioGroup1.1" is split into the group and the item given by its last digit, an empty
        // name means that nothing has the focus, and any other name is a control.
        if (focused.rfind("RadioGroup1.", 0) == 0)
            at = At("RadioGroup1", focused.back() - '0');
        else if (!focused.empty())
            at = At(k.focused);
        form.focus = at;
        EXPECT_EQ(form.KeyDown(at, k.key), k.taken) << k.what;
        EXPECT_EQ(form.clicks, k.clicks) << k.what;
        // A case without a focusAfter expects the focus to stay where it was. On failure the
        // description names the case, as the same few checks run for all of them.
        EXPECT_EQ(form.focus ? NameOf(*form.focus) : "", k.focusAfter ? k.focusAfter : focused) << k.what;
        EXPECT_EQ(form.closed, k.closed) << k.what;
        // A focus reached by Tab is told apart from one set in another way, and the form must pass
        // this on to the toolkit.
        if (k.key.key == Key::Tab) {
            EXPECT_TRUE(form.byTab) << k.what;
        }
    }
}

TEST(WindowForm, TabLeavesOutTheKindWhileItsItemsTakeNoFocusAndTheSelectedItemStandsForIt) {
    RecordingForm form;
    form.kind = 1;
    // Edit8 is the stop just before the radio group, so one Tab reaches the group. With kind 1
    // selected, the focus goes to that item and not to the group or its first item.
    form.focus = At("Edit8");
    form.KeyDown(form.focus, {Key::Tab});
    EXPECT_EQ(NameOf(*form.focus), "RadioGroup1.1");
    // With the selected item unable to take the focus, the group is passed over. It was the last
    // stop, so Tab wraps to the first, BitBtn1.
    form.disabled["RadioGroup1.1"] = true;
    form.focus = At("Edit8");
    form.KeyDown(form.focus, {Key::Tab});
    EXPECT_EQ(NameOf(*form.focus), "BitBtn1");
}

TEST(WindowForm, TheCloseButtonClosesAndRunsNothingWhileAButtonRunsItsHandler) {
    RecordingForm form;
    form.RunFormCreate();
    // The handlers only paint; UpdateViews then repaints the views whose painting has changed.
    // This first call uses up what FormCreate painted, so that the second can show that nothing is
    // left.
    form.UpdateViews();
    form.repainted.clear();
    form.UpdateViews();
    EXPECT_TRUE(form.repainted.empty()) << "nothing painted since";
    form.Clicked(ComponentNamed("BitBtn1"));
    EXPECT_TRUE(form.closed);
    EXPECT_TRUE(form.repainted.empty());
    // The list is still empty here, so the single entry expected below comes from this click
    // alone.
    form.Clicked(ComponentNamed("Button2"));
    form.UpdateViews();
    EXPECT_EQ(form.repainted, std::vector<std::string>{"Image2"}) << "the comparison painting repaints its view alone";
}

TEST(WindowForm, TheDumpHasALineForEachControlAndItemAndNamesTheFocus) {
    RecordingForm form;
    form.focus = At("RadioGroup1", 0);
    const std::string dump = form.DumpControls();
    const Box edit = form.boxes.at("Edit3");
    // A line holds the name, a flag, the box as four numbers separated by spaces and the text,
    // with tabs between these parts. The closing newline in the search makes sure the text is the
    // last part.
    EXPECT_NE(dump.find("Edit3\t1\t" + std::to_string(edit.left) + ' ' + std::to_string(edit.top) + ' ' +
                        std::to_string(edit.width) + ' ' + std::to_string(edit.height) + '\t' + form.texts.at("Edit3") +
                        '\n'),
              std::string::npos);
    EXPECT_NE(dump.find(std::string("RadioGroup1.0\t1\t")), std::string::npos);
    EXPECT_NE(dump.find(std::string("\tchecked\t") + kKindItems[0] + '\n'), std::string::npos);
    // Taking everything from the last "focus" to the end checks that this line closes the dump and
    // that nothing follows it.
    EXPECT_EQ(dump.substr(dump.rfind("focus\t")), "focus\tRadioGroup1.0\n");
}

}  // namespace
}  // namespace ponzo
