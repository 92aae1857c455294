/*
 * Drives a SpinEdit inside a real, active window with synthesized key, mouse, wheel and timer
 * events, then checks its text, focus, layout and how often onChange ran. The fixture puts the
 * silent text "100" in place before a test starts, and the parameterized suites build on it with
 * their own start text or width. One counter, raised by onChange, is what the tests use to tell a
 * real change from a refused or unchanged one. Exceptions thrown by a handler end up as texts in
 * the installed error box. Focus and keys depend on the window being active, so the set-up waits
 * for that first.
 */
#include "app/spin_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "core/errors.h"
#include "window/guard.h"

namespace ponzo {
namespace {

// The editor is w - 21 pixels wide: a width of 70 leaves it 49, and 21 leaves it 0.
constexpr int kHidden = 21;  // the width that shows only the arrows

// Stores the message instead of opening a dialog, so a failing handler cannot block the run and a
// test can count the errors. The first argument is dropped.
class RecordingBox : public ErrorBox {
public:
    void Show(const std::string&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default locale is process-wide. Fixing it here makes "." the decimal separator
        // whatever the machine uses, which the typing cases rely on.
        QLocale::setDefault(QLocale::c());
        InstallErrorBox(&box, "ponzo");
        window.resize(300, 120);
        // A second place for the focus, so a test can show that the arrows pull it back to the
        // editor. Both controls are children of window, which deletes them.
        other = new QLineEdit(&window);
        other->setGeometry(150, 10, 100, 30);
        spin = new SpinEdit(&window);
        spin->move(10, 20);
        spin->SetTextSilently("100");
        spin->onChange = [this] { ++changes; };
        window.show();
        QApplication::setActiveWindow(&window);
        // Without an active window focusWidget() is null and the focus checks mean nothing. A
        // failure here makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        // The box is a member and dies with the fixture, so its registration must end before that.
        InstallErrorBox(nullptr, "");
        QLocale::setDefault(QLocale::c());
    }

    QLineEdit* Editor() const { return spin->Editor(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Editor(), key, mods); }
    // Passes the event's text separately from its key code, so a case can send pairs such as
    // Ctrl+X with "\x18" exactly as listed.
    void Type(Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = {}) {
        QTest::sendKeyEvent(QTest::Click, Editor(), key, text, mods);
    }
    // Finds the timer through the object tree, so it must stay a child of its button.
    static QTimer* RepeatTimer(SpinArrowButton* button) { return button->findChild<QTimer*>(); }
    // Drives the repeat timer by hand, as if one interval had passed.
    static void Tick(SpinArrowButton* button) {
        QTimer* timer = RepeatTimer(button);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(timer->isActive());
        // QTimer ignores a timer event whose id is not its own, so the event must carry the id of
        // the running timer.
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    }
    static QPoint Inside(QWidget* w) { return w->rect().center(); }
    // 30 pixels past the right edge at half height: for an arrow 15 wide, x is 45.
    static QPoint Outside(QWidget* w) { return QPoint(w->width() + 30, w->height() / 2); }

    QWidget window;
    QLineEdit* other = nullptr;
    SpinEdit* spin = nullptr;
    RecordingBox box;
    int changes = 0;
};

// --- stepping -------------------------------------------------------------

struct StepCase {
    const char* start;
    Qt::Key key;
    int presses;
    const char* expected;
};

class KeyStepTest : public SpinEditTest, public ::testing::WithParamInterface<StepCase> {};

// The start text is set silently, so the count covers the presses alone. Each step in the table
// alters the text, which is why changes must equal presses.
TEST_P(KeyStepTest, EachPressStepsAndReportsOneChange) {
    const StepCase& c = GetParam();
    spin->SetTextSilently(c.start);
    spin->FocusAndSelectAll();
    for (int i = 0; i < c.presses; ++i) Key(c.key);
    EXPECT_EQ(spin->Text(), c.expected);
    EXPECT_EQ(changes, c.presses);
    EXPECT_TRUE(box.texts.empty());
}

// Stepping does not stop at zero or at the ends of the 32-bit range: "1" goes down through 0 to
// -1, and 2147483647 plus 1 wraps round to -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Steps, KeyStepTest,
    ::testing::Values(StepCase{"100", Qt::Key_Up, 30, "130"},
                      StepCase{"1", Qt::Key_Down, 2, "-1"},
                      StepCase{"abc", Qt::Key_Up, 1, "1"},  // no number counts as 0
                      StepCase{"2147483647", Qt::Key_Up, 1, "-2147483648"},
                      StepCase{"-2147483648", Qt::Key_Down, 1, "2147483647"}));

// Keys and arrows both go through onStep. Once it is set, the control leaves its text alone, so
// "100" stays and onChange never runs.
TEST_F(SpinEditTest, OnStepReceivesEveryStepInsteadOfTheDefault) {
    std::vector<int> deltas;
    spin->onStep = [&](int delta) { deltas.push_back(delta); };
    spin->FocusAndSelectAll();
    Key(Qt::Key_Up);
    Key(Qt::Key_Down);
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton, {}, Inside(spin->UpButton()));
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton, {}, Inside(spin->DownButton()));
    EXPECT_EQ(deltas, (std::vector<int>{+1, -1, +1, -1}));
    EXPECT_EQ(spin->Text(), "100");
    EXPECT_EQ(changes, 0);
}

TEST_F(SpinEditTest, WheelAndPageKeysDoNotStep) {
    spin->FocusAndSelectAll();
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageDown);
    // One notch of upward scrolling (120), sent straight to the editor.
    QWheelEvent wheel(QPointF(5, 5), Editor()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Editor(), &wheel);
    EXPECT_EQ(spin->Text(), "100");
    EXPECT_EQ(changes, 0);
}

// --- typing ---------------------------------------------------------------

struct TypeCase {
    // Becomes the suffix of the gtest name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers mods;
    const char* expected;  // starting from "5", all selected
    int changes;
};

class TypingTest : public SpinEditTest, public ::testing::WithParamInterface<TypeCase> {};

// With "5" fully selected, an accepted character replaces it and a refused one leaves both text
// and count alone.
TEST_P(TypingTest, FiltersTypedCharacters) {
    const TypeCase& c = GetParam();
    spin->SetTextSilently("5");
    spin->FocusAndSelectAll();
    Type(c.key, QString::fromUtf8(c.text), c.mods);
    EXPECT_EQ(spin->Text(), c.expected);
    EXPECT_EQ(changes, c.changes);
}

// A change is counted by comparing texts, not keystrokes: 5 typed over "5" is accepted yet gives 0
// changes, the same result as the refused letter "a".
INSTANTIATE_TEST_SUITE_P(
    Keys, TypingTest,
    ::testing::Values(
        TypeCase{"DigitReplacesSelection", Qt::Key_7, "7", {}, "7", 1},
        TypeCase{"SameDigitIsNoChange", Qt::Key_5, "5", {}, "5", 0},
        TypeCase{"Plus", Qt::Key_Plus, "+", {}, "+", 1},
        TypeCase{"Minus", Qt::Key_Minus, "-", {}, "-", 1},
        TypeCase{"DecimalPoint", Qt::Key_Period, ".", {}, ".", 1},
        TypeCase{"OtherLocalesSeparator", Qt::Key_Comma, ",", {}, "5", 0},
        TypeCase{"Letter", Qt::Key_A, "a", {}, "5", 0},
        TypeCase{"ShiftedLetter", Qt::Key_A, "A", Qt::ShiftModifier, "5", 0},
        TypeCase{"Space", Qt::Key_Space, " ", {}, "5", 0},
        TypeCase{"Return", Qt::Key_Return, "\r", {}, "5", 0},
        TypeCase{"KeypadEnter", Qt::Key_Enter, "\r", Qt::KeypadModifier, "5", 0},
        TypeCase{"AltGrCharacter", Qt::Key_At, "@", Qt::ControlModifier | Qt::AltModifier, "5", 0},
        TypeCase{"KeypadDigit", Qt::Key_8, "8", Qt::KeypadModifier, "8", 1},
        TypeCase{"Backspace", Qt::Key_Backspace, "\b", {}, "", 1},
        TypeCase{"CtrlXCuts", Qt::Key_X, "\x18", Qt::ControlModifier, "", 1},
        TypeCase{"CtrlAOnlySelects", Qt::Key_A, "\x01", Qt::ControlModifier, "5", 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SpinEditTest, DecimalSeparatorFollowsTheLocale) {
    // Set after the control was built under the C locale, so a separator remembered from
    // construction would fail this test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    spin->SetTextSilently("5");
    spin->FocusAndSelectAll();
    Type(Qt::Key_Period, ".");
    EXPECT_EQ(spin->Text(), "5");
    Type(Qt::Key_Comma, ",");
    EXPECT_EQ(spin->Text(), ",");
    EXPECT_EQ(changes, 1);
}

// The character filter applies to typed keys only: pasted letters go in whole. Undo puts "5" back,
// and as the text differs from "abc" this is a second change.
TEST_F(SpinEditTest, PasteIsUnfilteredAndUndoCounts) {
    spin->SetTextSilently("5");
    spin->FocusAndSelectAll();
    QApplication::clipboard()->setText("abc");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->Text(), "abc");
    EXPECT_EQ(changes, 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(spin->Text(), "5");
    EXPECT_EQ(changes, 2);
}

TEST_F(SpinEditTest, SetTextSilentlyRunsNothingAndBecomesTheBaseForChanges) {
    spin->SetTextSilently("7");
    EXPECT_EQ(spin->Text(), "7");
    EXPECT_EQ(changes, 0);
    // Typing the same digit over it is no change; had the silent text not been
    // remembered, this would compare against "100".
    spin->FocusAndSelectAll();
    Type(Qt::Key_7, "7");
    EXPECT_EQ(changes, 0);
    // The 7 typed before left the cursor behind it with nothing selected, so the 3 is appended.
    Type(Qt::Key_3, "3");
    EXPECT_EQ(spin->Text(), "73");
    EXPECT_EQ(changes, 1);
}

// --- geometry -------------------------------------------------------------

QRect RectIn(QWidget* child, QWidget* ancestor) {
    // geometry() is relative to the direct parent; mapping to the ancestor gives the same
    // coordinates however deep the child is nested.
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

class GeometryTest : public SpinEditTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeometryTest, LaysOutBorderTextAndArrows) {
    const int w = GetParam();
    spin->SetSpinnerWidth(w);
    EXPECT_EQ(spin->geometry(), QRect(10, 20, w, 37));
    // A border of 2 pixels on each side takes 4 from the width and from the height: 37 - 4 = 33.
    EXPECT_EQ(spin->contentsRect(), QRect(2, 2, w - 4, 33));
    EXPECT_EQ(RectIn(Editor(), spin), QRect(2, 2, w - 21, 34));
    // The editor is one row taller than the client area, which clips it.
    const QRect visible = Editor()->visibleRegion().boundingRect();
    // At width 21 the editor has no columns, so its visible region is empty and the bounding
    // rectangle is a null one.
    EXPECT_EQ(visible, w > 21 ? QRect(0, 0, w - 21, 33) : QRect());
    // The buttons share a row: the upper covers rows 2 to 17 and the lower starts at 17. At width
    // 70 both cover columns 52 to 66.
    EXPECT_EQ(RectIn(spin->UpButton(), spin), QRect(w - 18, 2, 15, 16));
    EXPECT_EQ(RectIn(spin->DownButton(), spin), QRect(w - 18, 17, 15, 17));
    // The client columns either side of the arrows belong to no control.
    for (int x : {w - 19, w - 3})
        for (int y = 2; y < 35; ++y) {
            // The point may still hit some containing widget, so the test is for the kind of
            // child, not for null. At width 70 the columns are 51 and 67.
            QWidget* hit = spin->childAt(x, y);
            EXPECT_FALSE(qobject_cast<QLineEdit*>(hit) || qobject_cast<QAbstractButton*>(hit))
                << "x=" << x << " y=" << y;
        }
}

// The narrowest case, with no room for text, and an ordinary one.
INSTANTIATE_TEST_SUITE_P(Widths, GeometryTest, ::testing::Values(21, 70));

TEST_F(SpinEditTest, ArrowsAreCentredTrianglesSevenByFour) {
    for (SpinArrowButton* button : {spin->UpButton(), spin->DownButton()}) {
        const bool up = button == spin->UpButton();
        // grab() works in device pixels, so the positions below hold at a display scale of 1.
        const QImage image = button->grab().toImage();
        std::vector<int> rowWidths;
        QRect bounds;
        // Inside the bevel only: its own outer edge may be black too.
        for (int y = 2; y < image.height() - 2; ++y) {
            int width = 0;
            for (int x = 2; x < image.width() - 2; ++x)
                if (image.pixelColor(x, y) == QColor(Qt::black)) {
                    ++width;
                    // Uniting with a null rectangle gives the other one, so the first black pixel
                    // starts the bounds.
                    bounds |= QRect(x, y, 1, 1);
                }
            if (width > 0) rowWidths.push_back(width);
        }
        // Columns 4 to 10 have 7 as their middle, the centre of a button 15 wide. Rows 6 to 9
        // apply to both buttons, though one is 16 high and the other 17.
        EXPECT_EQ(bounds, QRect(4, 6, 7, 4)) << (up ? "up" : "down");
        EXPECT_EQ(rowWidths, up ? (std::vector<int>{1, 3, 5, 7}) : (std::vector<int>{7, 5, 3, 1}));
    }
}

// An editor of zero width must still take focus and keys, since at that width the user sees only
// arrows. Changing the width must neither drop the focus nor move the control.
TEST_F(SpinEditTest, NarrowEditorKeepsFocusAndKeysAcrossWidthChanges) {
    spin->SetSpinnerWidth(kHidden);
    Editor()->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    Key(Qt::Key_Up);
    EXPECT_EQ(spin->Text(), "101");
    spin->SetSpinnerWidth(70);
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    spin->SetSpinnerWidth(kHidden);
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    EXPECT_EQ(spin->pos(), QPoint(10, 20));
}

// --- arrow buttons --------------------------------------------------------

TEST_F(SpinEditTest, ArrowPressFocusesAndSelectsThenReleaseSteps) {
    spin->SetSpinnerWidth(kHidden);
    // The focus starts elsewhere, so only the press can have brought it to the editor.
    other->setFocus();
    SpinArrowButton* up = spin->UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, Inside(up));
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    EXPECT_EQ(Editor()->selectedText(), "100");
    EXPECT_EQ(changes, 0);
    QTest::mouseRelease(up, Qt::LeftButton, {}, Inside(up));
    EXPECT_EQ(spin->Text(), "101");
    EXPECT_EQ(changes, 1);

    // Two quick clicks are two steps, 101 to 100 to 99, and bring the count from 1 to 3.
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton, {}, Inside(spin->DownButton()));
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton, {}, Inside(spin->DownButton()));
    EXPECT_EQ(spin->Text(), "99");
    EXPECT_EQ(changes, 3);
}

TEST_F(SpinEditTest, OtherButtonsAndReleasesAwayDoNotStep) {
    SpinArrowButton* up = spin->UpButton();
    QTest::mouseClick(up, Qt::RightButton, {}, Inside(up));
    QTest::mouseClick(up, Qt::MiddleButton, {}, Inside(up));
    // A press that starts on the arrow is cancelled by letting go away from it, and the release
    // must also stop the timer.
    QTest::mousePress(up, Qt::LeftButton, {}, Inside(up));
    QTest::mouseMove(up, Outside(up));
    QTest::mouseRelease(up, Qt::LeftButton, {}, Outside(up));
    EXPECT_EQ(spin->Text(), "100");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(RepeatTimer(up)->isActive());
}

TEST_F(SpinEditTest, HoldRepeatsOnlyWhileOverTheButton) {
    SpinArrowButton* up = spin->UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, Inside(up));
    QTimer* timer = RepeatTimer(up);
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), kRepeatDelayMs);
    EXPECT_EQ(changes, 0);

    Tick(up);
    // The first tick steps and also swaps the long first pause for the short interval.
    EXPECT_EQ(timer->interval(), kRepeatIntervalMs);
    Tick(up);
    EXPECT_EQ(changes, 2);

    QTest::mouseMove(up, Outside(up));
    // Tick asserts that the timer is active, so these lines also show that it keeps running away
    // from the button and merely skips the step.
    Tick(up);
    Tick(up);
    EXPECT_EQ(changes, 2);

    // Back over it: the very next tick steps, without a fresh first pause.
    QTest::mouseMove(up, Inside(up));
    Tick(up);
    EXPECT_EQ(changes, 3);

    QTest::mouseRelease(up, Qt::LeftButton, {}, Inside(up));
    // The release over the button is a step of its own: three from ticks plus this one take 100 to
    // 104.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(spin->Text(), "104");
    EXPECT_FALSE(timer->isActive());
}

TEST_F(SpinEditTest, HoldRepeatsInRealTime) {
    SpinArrowButton* down = spin->DownButton();
    QTest::mousePress(down, Qt::LeftButton, {}, Inside(down));
    // Repeats are due at 400, 500 and so on up to 1000 ms, so 1050 lies halfway between the
    // seventh and the eighth.
    QTest::qWait(1050);
    QTest::mouseRelease(down, Qt::LeftButton, {}, Inside(down));
    // Ideally 7 repeats (400 ms, then every 100 ms) plus the release; timers on a
    // busy machine may run late or slightly early.
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 9);
    // Holds for whatever count the timers reached: 8 changes must leave 92.
    EXPECT_EQ(spin->Text(), QString::number(100 - changes));
}

TEST_F(SpinEditTest, FailedStepStopsTheRepeatUntilTheNextPress) {
    // Replaces the fixture's handler. It counts before throwing, so a failed call is still seen.
    spin->onChange = [this] {
        ++changes;
        throw EConvertError("'x' is not a valid integer value");
    };
    SpinArrowButton* up = spin->UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, Inside(up));
    Tick(up);
    EXPECT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(spin->Text(), "101");  // the text was set before the handler failed
    EXPECT_FALSE(up->isDown());
    EXPECT_FALSE(RepeatTimer(up)->isActive());

    QTest::mouseMove(up, Outside(up));
    QTest::mouseMove(up, Inside(up));
    // The failure has already raised the button, so this release ends no press and adds no step.
    QTest::mouseRelease(up, Qt::LeftButton, {}, Inside(up));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.texts.size(), 1u);

    // A new press works again.
    QTest::mouseClick(up, Qt::LeftButton, {}, Inside(up));
    // The handler still throws, so the new step sets its text and adds a second message.
    EXPECT_EQ(spin->Text(), "102");
    EXPECT_EQ(box.texts.size(), 2u);
}

}  // namespace
}  // namespace ponzo
