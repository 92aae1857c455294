// The window's rules without a toolkit: texts in both languages, the key policy, the
// spinner model, the participant rule, the toolkit's options and the data file's label.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "blanks_table.h"
#include "core/convert.h"
#include "core/errors.h"
#include "window/components.h"
#include "window/elide.h"
#include "window/key_policy.h"
#include "window/look.h"
#include "window/participant_rule.h"
#include "window/session_driver.h"
#include "window/session_start.h"
#include "window/spinner_model.h"
#include "window/texts.h"

namespace ponzo {
namespace {

// Every character one pixel wide, the ellipsis too: widths count characters.
int Characters(std::string_view text) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: the three bytes E3 81 82 of one kana add 1.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The window's language is one setting shared by the whole process. A test that needs English uses
// this fixture, whose TearDown puts Japanese back even after a failed expectation, because the
// plain tests here expect to start in Japanese.
class English : public ::testing::Test {
protected:
    void SetUp() override { SetWindowLanguage(Language::English); }
    void TearDown() override { SetWindowLanguage(Language::Japanese); }
};

TEST(Texts, JapaneseIsTheWindowsOwnWordsAndTheCoreMessagesAreTheTablesPatterns) {
    // An ASSERT, since every comparison below would mislead if an earlier test had left English
    // set.
    ASSERT_EQ(WindowLanguage(), Language::Japanese);
    // The Japanese text is itself the key handed to Say, so in Japanese the lookup must give back
    // what it was given.
    for (const Component& c : Components()) EXPECT_EQ(Say(c.text), c.text) << c.name;
    // The error messages the core raises are the table's Japanese patterns.
    EXPECT_EQ(Say(words::kNotAnInteger, {"abc"}), NotAnIntegerMessage("abc"));
    try {
        ParseInteger("abc");
        // FAIL leaves the test when ParseInteger returns normally; without it a missing exception
        // would pass unnoticed.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(ErrorMessage(e), e.Message());
    }
}

TEST_F(English, EveryCaptionAndMessageHasItsEnglish) {
    for (const Component& c : Components()) {
        // The skip below also covers components with an empty caption, which have nothing to
        // translate.
        const std::string said = Say(c.text);
        // Only the fields' initial numbers and the path stay as they are.
        if (c.kind == ComponentKind::Edit || c.kind == ComponentKind::Spinner || !*c.text) continue;
        // In UTF-8 the kana, the kanji and the full-width forms all start with a byte of 0xE3 or
        // more, while continuation bytes stop at 0xBF. The em dash and the ellipsis start with
        // 0xE2, so English text may still use them.
        for (const unsigned char byte : said) EXPECT_LT(byte, 0xE3) << c.name << " still says " << said;
    }
    for (const char* japanese : {kCaption, kKindItems[0], kKindItems[1], words::kWriteFailure, words::kSessionEnd,
                                 words::kParticipant, words::kCancel, words::kCannotCreate})
        EXPECT_NE(Say(japanese), japanese);
    // The arguments fill the pattern in the order given: the window's caption, the participant,
    // then the trial count.
    EXPECT_EQ(Say(words::kProgress, {"C", "P07", "3/10"}), "C — P07 trial 3/10");
    // The exception holds a Japanese message and, as its second argument, the text that failed to
    // convert. The English sentence is built from that second argument, not by translating the
    // finished message.
    EXPECT_EQ(ErrorMessage(EConvertError(NotAnIntegerMessage("abc"), "abc")), "'abc' is not a valid integer value");
    // The message given here is a bare ellipsis, and none of it may appear in the result: the type
    // of the exception and its path decide the text. The write error below has only its type to go
    // by.
    EXPECT_EQ(ErrorMessage(EFCreateError("…", "c:\\x\\y.bmp")), "Cannot create file c:\\x\\y.bmp");
    EXPECT_EQ(ErrorMessage(EWriteError("…")), "Stream write error");
    // A plain Exception says what it says.
    EXPECT_EQ(ErrorMessage(Exception("as raised")), "as raised");
}

TEST_F(English, ACaptionThatDoesNotFitIsShortenedInTheMiddleToItsRoom) {
    const Component& label = ComponentNamed("Label6");  // 196 to SpinEdit1
    // CaptionFitting takes the Japanese text and translates it before measuring. "Upper bar" has 9
    // characters, so at 30 pixels each it needs 270 of the 196 available; at most 6 characters
    // (180 pixels) can stay, the ellipsis among them.
    const std::string fitted = CaptionFitting(label.text, label, [](std::string_view t) { return 30 * Characters(t); });
    EXPECT_LE(30 * Characters(fitted), CaptionRoom(label));
    EXPECT_NE(fitted.find("\u2026"), std::string::npos);
    // Text that fits stays whole, and Japanese is never shortened.
    EXPECT_EQ(CaptionRoom(label), 196);
    EXPECT_EQ(CaptionFitting(label.text, label, Characters), "Upper bar");
    const Component& path = ComponentNamed("Edit3");
    // The contents of an edit field are a value and not a caption, so they come back whole however
    // wide they measure.
    EXPECT_EQ(CaptionFitting(path.text, path, [](std::string_view) { return 10000; }), path.text);
    SetWindowLanguage(Language::Japanese);
    EXPECT_EQ(CaptionFitting(label.text, label, [](std::string_view) { return 10000; }), label.text);
}

TEST(Texts, LanguagesByName) {
    // Names match exactly, in lower case. An unknown or empty name gives no language instead of
    // falling back to one, so the caller has to choose its own default.
    EXPECT_EQ(LanguageNamed("en"), Language::English);
    EXPECT_EQ(LanguageNamed("ja"), Language::Japanese);
    EXPECT_FALSE(LanguageNamed("EN"));
    EXPECT_FALSE(LanguageNamed(""));
}

// One row of the key table: the key, the kind of control that has the focus and the effect
// expected. The description is printed when the row fails.
struct KeyCase {
    const char* what;
    KeyPress key;
    Focused focused;
    KeyEffect effect;
};

TEST(KeyPolicy, TheWindowsOwnKeysByFocusedControl) {
    // After the key, the flags stand in the order Shift, Ctrl, Alt and held, the last marking a
    // repeat from a key kept down. A flag left out is false.
    const KeyPress c{Key::C}, shiftC{Key::C, true}, altC{Key::C, false, false, true}, ctrlAltC{Key::C, false, true, true};
    const KeyPress enter{Key::Enter}, heldEnter{Key::Enter, false, false, false, true};
    // AltGr arrives on Windows as Ctrl and Alt together, so Alt+C closes the window only without
    // Ctrl; otherwise a character typed with AltGr could close it. Enter clicks on the first press
    // alone, so a key kept down cannot run a button's handler over and over.
    const KeyCase cases[] = {
        {"C on a button closes", c, Focused::Button, KeyEffect::Close},
        {"Shift+C on a button closes", shiftC, Focused::Button, KeyEffect::Close},
        {"C on a kind item closes", c, Focused::KindItem, KeyEffect::Close},
        {"C in a field is typed", c, Focused::TextField, KeyEffect::Toolkit},
        {"C in a spinner is the spinner's", c, Focused::Spinner, KeyEffect::Toolkit},
        {"Alt+C closes from a field", altC, Focused::TextField, KeyEffect::Close},
        {"Alt+C closes from a spinner", altC, Focused::Spinner, KeyEffect::Close},
        {"Ctrl+Alt+C is AltGr's", ctrlAltC, Focused::Button, KeyEffect::Toolkit},
        {"Enter clicks a button", enter, Focused::Button, KeyEffect::Click},
        {"a held Enter clicks once", heldEnter, Focused::Button, KeyEffect::Toolkit},
        {"Enter on a kind item does nothing of ours", enter, Focused::KindItem, KeyEffect::Toolkit},
        {"Enter in a field is the field's", enter, Focused::TextField, KeyEffect::Toolkit},
        {"Space is the button's own", {Key::Space}, Focused::Button, KeyEffect::Toolkit},
        {"Tab", {Key::Tab}, Focused::TextField, KeyEffect::NextStop},
        {"Shift+Tab", {Key::Tab, true}, Focused::Button, KeyEffect::PreviousStop},
        {"Tab from nothing", {Key::Tab}, Focused::Nothing, KeyEffect::NextStop},
        {"Up on a kind item", {Key::Up}, Focused::KindItem, KeyEffect::OtherKindItem},
        {"Right on a kind item", {Key::Right}, Focused::KindItem, KeyEffect::OtherKindItem},
        {"Up steps a spinner", {Key::Up}, Focused::Spinner, KeyEffect::StepUp},
        {"Ctrl+Down steps a spinner", {Key::Down, false, true}, Focused::Spinner, KeyEffect::StepDown},
        {"Up on a button is the button's", {Key::Up}, Focused::Button, KeyEffect::Toolkit},
        {"Left in a spinner moves its caret", {Key::Left}, Focused::Spinner, KeyEffect::Toolkit},
    };
    for (const KeyCase& k : cases) EXPECT_EQ(KeyEffectFor(k.key, k.focused), k.effect) << k.what;
}

TEST(KeyPolicy, TabVisitsTheVisibleControlsByTheirNumbersAndWraps) {
    std::vector<std::string> names;
    for (const Component* c : TabStops()) names.push_back(c->name);
    // The order follows the components' tab numbers, not their names or their places in a row. The
    // radio group counts as one stop, the last of the 17, whichever of its items is selected.
    const std::vector<std::string> expected = {"BitBtn1", "Button1", "Edit1",  "Edit5",  "Edit6",  "SpinEdit1",
                                               "SpinEdit2", "Button3", "Edit3", "Edit4", "Edit13", "Button4",
                                               "Edit2",  "Button5", "Edit7",  "Edit8",  "RadioGroup1"};
    EXPECT_EQ(names, expected);
    // With nothing focused, going forward starts at the first stop and going back at the last. The
    // two calls after these check the wrap: from 16 forward to 0, and from 0 back to 16.
    EXPECT_EQ(NextTabStop(std::nullopt, 17, false), 0u);
    EXPECT_EQ(NextTabStop(std::nullopt, 17, true), 16u);
    EXPECT_EQ(NextTabStop(16, 17, false), 0u);
    EXPECT_EQ(NextTabStop(0, 17, true), 16u);
    EXPECT_EQ(NextTabStop(5, 17, false), 6u);
}

TEST(SpinnerModel, BothWidthsComeOutOfOneLayout) {
    // Hidden: no text, only the arrows.
    const SpinnerLayout hidden = ArrangeSpinner(kHiddenSpinnerWidth, kSpinnerHeight);
    EXPECT_EQ(hidden.text, (Box{0, 0, 0, 34}));
    EXPECT_EQ(hidden.up, (Box{1, 0, 15, 16}));
    EXPECT_EQ(hidden.down, (Box{1, 15, 15, 17}));
    // Shown: the text from the left edge, the arrows at the right.
    const SpinnerLayout shown = ArrangeSpinner(kShownSpinnerWidth, kSpinnerHeight);
    EXPECT_EQ(shown.text, (Box{0, 0, 49, 34}));
    EXPECT_EQ(shown.up, (Box{50, 0, 15, 16}));
    EXPECT_EQ(shown.down, (Box{50, 15, 15, 17}));
    // Scaled (144 dpi: 56 high), the arrows still split the column.
    const SpinnerLayout scaled = ArrangeSpinner(105, 56);
    // Because the arrows share one row, the column they fill is the sum of their heights less 1:
    // 51 rows of the 56 here, against 16 + 17 - 1 = 32 of the 34 above.
    EXPECT_EQ(scaled.up.height + scaled.down.height - 1, 56 - 5);
}

TEST(SpinnerModel, TypedCharacters) {
    // One refused character refuses the whole input, so "1a" is refused and "12" is not, and empty
    // input is never refused. Among control characters, backspace and Ctrl+V's pass while Enter's
    // is refused.
    const struct {
        std::u32string typed;
        bool refused;
    } cases[] = {
        {U"7", false}, {U"+", false}, {U"-", false}, {U"\b", false}, {U"\x16", false},  // Ctrl+V
        {U",", false},  // the decimal separator below
        {U"\r", true},  {U"a", true},  {U" ", true},  {U"\u3000", true}, {U"\uFF11", true},  // a full-width 1
        {U"12", false}, {U"1a", true}, {U"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpinnerRefuses(c.typed, U","), c.refused) << static_cast<unsigned>(c.typed.empty() ? 0 : c.typed[0]);
    // The separator is passed in, so a full stop is refused where the comma is the decimal
    // separator.
    EXPECT_TRUE(SpinnerRefuses(U".", U","));
}

TEST(SpinnerModel, AnEditThatLeavesTheTextRunsNothing) {
    SpinnerChanges changes;
    // Set records a text put in by the program and reports nothing; Edited compares with the text
    // last recorded and then records the new one. So "1000" is a change after "100", none when it
    // comes again, and a change once more after Set has put in "5".
    changes.Set(u"100");
    EXPECT_FALSE(changes.Edited(u"100"));
    EXPECT_TRUE(changes.Edited(u"1000"));
    EXPECT_FALSE(changes.Edited(u"1000"));
    changes.Set(u"5");
    EXPECT_TRUE(changes.Edited(u"1000"));
}

TEST(SpinnerModel, AHeldArrowRepeatsUntilReleasedAndAFailedStepEndsThePress) {
    ArrowPress press;
    // Press returns the wait before the first tick and Tick the wait before the next one, so the
    // caller restarts its timer with each result. Whether the tick is to step comes back through
    // the flag.
    EXPECT_EQ(press.Press(), kRepeatDelayMs);
    bool fire = false;
    EXPECT_EQ(press.Tick(fire), kRepeatIntervalMs);
    EXPECT_TRUE(fire);
    // Moved reports whether the arrow must be redrawn, not whether the mouse is over it. The first
    // move away returns true, and the same answer again returns false.
    EXPECT_TRUE(press.Moved(false));  // away: no steps, drawn up
    EXPECT_FALSE(press.Pushed());
    press.Tick(fire);
    EXPECT_FALSE(fire);
    EXPECT_FALSE(press.Moved(false));
    press.Moved(true);
    EXPECT_TRUE(press.Release(true));  // a release over the arrow steps once more
    EXPECT_FALSE(press.Held());
    press.Press();
    // Stop ends the press from outside, as after a failed step. A tick that still arrives must not
    // step, nor may the release, and the next Press starts afresh with a delay that is not 0.
    press.Stop();
    press.Tick(fire);
    EXPECT_FALSE(fire);
    EXPECT_FALSE(press.Release(true));
    EXPECT_FALSE(press.Press() == 0);
    EXPECT_FALSE(press.Release(false));  // released away: no step
}

TEST(ParticipantRule, BlanksAtEitherEndGoAndTheCoresCheckDecides) {
    const struct {
        const char* typed;
        const char* participant;
        bool refused;
    } cases[] = {
        {"P07", "P07", false},
        {"  P07 ", "P07", false},
        {"P07\u3000", "P07", false},        // the ideographic space an input method types
        {"\u00A0P07\u2003", "P07", false},  // no-break and em spaces
        {"\tP07\u205F", "P07", false},
        {"P\u3000 07", "P\u3000 07", false},  // inside, blanks are part of the name
        {"\u3000", "", true},
        {"", "", true},
        {"-P07", "-P07", true},
        {"P07.", "P07.", true},
    };
    for (const auto& c : cases) {
        // The answer holds the trimmed name even when it is refused, so "-P07" comes back as typed
        // together with a problem. Blanks alone trim to an empty name, which is refused like no
        // input at all.
        const ParticipantAnswer answer = CheckParticipant(c.typed);
        EXPECT_EQ(answer.participant, c.participant) << c.typed;
        EXPECT_EQ(answer.problem.has_value(), c.refused) << c.typed;
    }
}

// "\xHH" as one byte, "<>" as nothing.
std::string Unescaped(std::string_view field) {
    if (field == "<>") return {};
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape takes four characters, so i + 3 must still lie inside the field; a shorter
        // tail is copied as it stands. Skipping 3 here and 1 in the loop header passes the whole
        // escape: "\xE3\x80\x80" becomes the three bytes of U+3000.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(std::string(field.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

TEST(ParticipantRule, EveryRowOfTheBlanksTableTheBrowserReadsToo) {
    std::istringstream table(kBlanksTable);
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        // Empty lines, comments and the header row hold no case and are not counted.
        if (line.empty() || line[0] == '#' || line.starts_with("typed\t")) continue;
        const auto tab = line.find('\t');
        // An ASSERT, because without a tab the two halves cannot be told apart and the comparison
        // below would mean nothing.
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(CheckParticipant(Unescaped(line.substr(0, tab))).participant, Unescaped(line.substr(tab + 1))) << line;
        ++rows;
    }
    // A table that came out empty or nearly so would otherwise pass without having checked much.
    EXPECT_GT(rows, 10);
}

TEST(ToolkitOptions, OursAreKeptWithTheirDashedValues) {
    // The flag says whether the option takes a value. "-platform" therefore goes together with
    // "offscreen", "-reverse" goes alone, and "-session=x" carries its value in the same argument.
    constexpr ToolkitOption qt[] = {{"platform", true}, {"reverse", false}, {"session", true}};
    const std::vector<std::string_view> args = {"--seed",   "-1",      "-platform", "offscreen", "--repeat", "-2",
                                                "-reverse", "--session", "3",       "-session=x", "-x"};
    // Two dashes mark the program's own options, so "--session" stays with its 3 although the
    // toolkit has a "session" too. "-1" and "-2" stay because they name no toolkit option, and so
    // does the unknown "-x".
    const std::vector<std::string_view> expected = {"--seed", "-1", "--repeat", "-2", "--session", "3", "-x"};
    EXPECT_EQ(WithoutToolkitOptions(args, qt), expected);
}

TEST(DataFileLabel, ANameTooLongIsShortenedInTheMiddleAndTheLabelRaised) {
    const Component& c = ComponentNamed("Label32");
    // The label may reach from its left edge to the window's right edge; with characters one pixel
    // wide, this is also the number of characters that fit.
    const int room = kClientWidth - c.left;
    const std::string shortName = "P_s1_20261215_000000.csv";
    LabelPlace place = DataFileLabel(shortName, LayoutScale{}, Characters);
    EXPECT_EQ(place.text, shortName);
    EXPECT_EQ(place.top, kClientHeight - c.height);
    EXPECT_EQ(place.width, Characters(shortName));
    // This name is 8 characters longer than the room, whatever the room is, so it has to be
    // shortened. The kana near the cut takes three bytes, which makes a count of bytes differ from
    // a count of characters.
    const std::string longName(std::string(room, 'a') + "\u3042_s1.csv");
    place = DataFileLabel(longName, LayoutScale{}, Characters);
    EXPECT_EQ(Characters(place.text), room);
    EXPECT_TRUE(place.text.starts_with("aaa"));
    EXPECT_TRUE(place.text.ends_with("_s1.csv"));
    EXPECT_NE(place.text.find("\u2026"), std::string::npos);
    // At 144 dpi everything scales by 28/19.
    place = DataFileLabel(shortName, LayoutScaleForDpi(144), Characters);
    EXPECT_EQ(place.left, LayoutScaleForDpi(144)(c.left));
}

TEST(Elide, NoCharacterIsCutInTwo) {
    const std::string text = "\u3042\u3044\u3046\u3048\u304A\u304B\u304D";
    // The text has 7 characters, so at widths 1 to 6 it cannot stay whole and must contain the
    // ellipsis; at width 1 nothing but the ellipsis fits.
    for (int width = 1; width <= 7; ++width) {
        const std::string e = ElideMiddle(text, width, Characters);
        EXPECT_LE(Characters(e), std::max(width, 1));
        EXPECT_TRUE(e == text || e.find("\u2026") != std::string::npos);
    }
}

TEST(Look, TheGlyphAndTheKindItems) {
    EXPECT_EQ(CloseGlyphRows().size(), static_cast<std::size_t>(kGlyphSize));
    // Each row must be as long as the glyph is high, since a pixel is looked up by column and row
    // in these strings.
    for (const char* row : CloseGlyphRows()) EXPECT_EQ(std::strlen(row), static_cast<std::size_t>(kGlyphSize));
    // No colour means that nothing is drawn at that pixel, so the button's face shows through the
    // glyph there.
    EXPECT_FALSE(CloseGlyphPixel(0, 0));
    EXPECT_EQ(CloseGlyphPixel(7, 1), (Rgb{0, 200, 0}));  // the lamp
    EXPECT_FALSE(CloseGlyphPixel(18, 0));
    // The place is relative to the group's own corner; the form adds the group's left and top
    // before it scales.
    const ItemPlace second = KindItemPlace(1, ComponentNamed("RadioGroup1").width);
    EXPECT_EQ(second.top, 58);
    EXPECT_EQ(second.width, 145);
    EXPECT_EQ(ClassicAscent(19), 16);
    EXPECT_EQ(ClassicAscent(27), 23);
}

}  // namespace
}  // namespace ponzo
