// Widget tests of the experiment window, driven with Qt Test's key and mouse events
// on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/fonts.h"
#include "app/form.h"
#include "app/spin_edit.h"
#include "export/bmp.h"
#include "read_file.h"
#include "temp_folder.h"
#include "window/components.h"
#include "window/guard.h"

namespace ponzo {
namespace {

// Captions and texts grow together, so the same index in both describes one message. Show returns
// at once, which lets a test go on after an error and look at what was reported.
struct RecordingBox : ErrorBox {
    std::vector<std::string> captions, texts;
    void Show(const std::string& caption, const std::string& text) override {
        captions.push_back(caption);
        texts.push_back(text);
    }
};

// Columns painted black on a row of a raster.
std::vector<int> BlackColumns(const Raster& raster, int y) {
    // The first and last columns are left out, so black in the picture's edge columns never counts
    // as part of a bar. The columns come out in ascending order, which makes front() the leftmost
    // one.
    std::vector<int> columns;
    for (int x = 1; x < Raster::kWidth - 1; ++x)
        if (raster.Pixel(x, y) == Rgb{0, 0, 0}) columns.push_back(x);
    return columns;
}
// Counts black pixels instead of measuring from end to end, so it gives a bar's length only on a
// row where nothing else black is drawn. A bar over columns 150 to 249 gives 100.
int BarLength(const Raster& raster, int y) { return static_cast<int>(BlackColumns(raster, y).size()); }

// The view's picture equals the raster on the given rows, pixel for pixel.
void ExpectViewShows(QWidget* view, const Raster& raster, std::initializer_list<int> rows) {
    // The widget is rendered afresh here, so this compares what the view would draw now. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    const QImage shown = view->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(Raster::kWidth, Raster::kHeight));
    for (int y : rows)
        for (int x = 0; x < Raster::kWidth; ++x) {
            const QRgb got = shown.pixel(x, y);
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments. The casts are needed because braces refuse to narrow the int that qRed
            // and its siblings return. Alpha is not compared.
            ASSERT_EQ((Rgb{static_cast<std::uint8_t>(qRed(got)), static_cast<std::uint8_t>(qGreen(got)),
                           static_cast<std::uint8_t>(qBlue(got))}),
                      raster.Pixel(x, y))
                << view->objectName().toStdString() << " " << x << "," << y;
        }
}

class FormTest : public ::testing::Test {
protected:
    // The recorder and both paint hooks are in place before RunFormCreate, so messages and
    // paintings from the form's creation are recorded too. Tests therefore start from counts of 1,
    // not 0.
    void SetUp() override {
        InstallErrorBox(&box, "ponzo");
        form = std::make_unique<Form1>();
        SetAfterHandler([this] { form->UpdateViews(); });
        form->Trial().onTestPainted = [this] { ++testPaints; };
        form->Trial().onComparisonPainted = [this] { ++comparisonPaints; };
        form->RunFormCreate();
        form->show();
        form->activateWindow();
        // Without an active window there is no focus widget, and Key and Type would have nothing
        // to send to. A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        // The handler's lambda reaches the form through this fixture, and the form and box are
        // destroyed only after TearDown. Both registrations must be gone by then, or they would
        // point at dead objects.
        SetAfterHandler(nullptr);
        InstallErrorBox(nullptr, "");
    }

    QWidget* W(const char* name) { return form->Control(name); }
    // The cast is unchecked, so the name must belong to a plain line edit. A spinner's text field
    // is reached through S(...)->Editor() instead.
    QLineEdit* E(const char* name) { return static_cast<QLineEdit*>(W(name)); }
    QPushButton* B(const char* name) { return static_cast<QPushButton*>(W(name)); }
    SpinEdit* S(Spinner s) { return form->Spin(s); }
    QWidget* Focused() { return QApplication::focusWidget(); }
    // The focus is looked up for each key, so a key follows any focus change the previous one
    // caused.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, mods);
    }
    // The focus is looked up once, so all the characters go to the same widget even if a handler
    // moves the focus halfway. A test that cares about the focus must check it separately.
    void Type(const QString& text) { QTest::keyClicks(Focused(), text); }

    RecordingBox box;
    // Declared after box, so it is destroyed before the recorder.
    std::unique_ptr<Form1> form;
    // Counts the paintings the trial reports, not the paint events of the view. PaintCounter below
    // counts the latter.
    int testPaints = 0;
    int comparisonPaints = 0;
};

TEST_F(FormTest, EveryComponentStandsWhereTheTablePutsIt) {
    EXPECT_EQ(form->size(), QSize(kClientWidth, kClientHeight));
    EXPECT_EQ(form->windowTitle().toStdString(), kCaption);
    for (const Component& c : Components()) {
        SCOPED_TRACE(c.name);
        QWidget* w = W(c.name);
        // The dialog is passed over before the null check, so the lookup may give null for this
        // kind alone.
        if (c.kind == ComponentKind::SaveDialog) continue;
        ASSERT_NE(w, nullptr);
        // A label's width follows its text in the face used here.
        if (c.kind == ComponentKind::Label) {
            EXPECT_EQ(w->pos(), QPoint(c.left, c.top));
            EXPECT_EQ(w->height(), c.height);
        } else {
            EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        }
        // isVisible() is true only while the window itself is shown, so this relies on the show()
        // in SetUp.
        EXPECT_EQ(w->isVisible(), c.visible);
        if (c.font != FontKind::None) {
            EXPECT_EQ(w->font().pixelSize(), c.font == FontKind::Large ? 27 : 19);
            // One family, looked up once: the classic face is not installed here.
            EXPECT_EQ(w->font().families(), QStringList{QStringLiteral("IPAPGothic")});
            // families() holds what was asked for, while QFontInfo gives the face Qt really found.
            // Without this second check a missing font would go unnoticed.
            EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "IPAPGothic");
        }
        // qobject_cast gives null for the wrong class, so just the line that fits the control sets
        // the text. A spinner is none of these classes and is asked for its own text.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
        if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
        if (c.kind == ComponentKind::Spinner) text = static_cast<SpinEdit*>(w)->Text();
        if (c.kind != ComponentKind::Image) {
            EXPECT_EQ(text.toStdString(), c.text);
        }
    }
}

TEST_F(FormTest, StartUpPaintsEachImageOnceAndFocusesTheUpperSpinner) {
    EXPECT_EQ(testPaints, 1);
    EXPECT_EQ(comparisonPaints, 1);
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
    // The number is selected as well as focused, so the first digit typed replaces it.
    EXPECT_EQ(S(Spinner::SpinEdit1)->Editor()->selectedText(), "100");
    // Together with the next line this places the test bar at columns 150 to 249.
    EXPECT_EQ(BlackColumns(form->TestRaster(), 170).front(), 150);
    EXPECT_EQ(BarLength(form->TestRaster(), 170), 100);
    EXPECT_EQ(BarLength(form->ComparisonRaster(), 250), 100);
    EXPECT_TRUE(box.texts.empty());
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on. Returning true would swallow it, and the view would
    // never paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(FormTest, AStepRedrawsTheComparisonViewAloneAndShowsItsPixels) {
    form->repaint();  // paints whatever is pending now, so only the step's paints count
    // The counters go out of scope before the form does. Qt drops a destroyed QObject from the
    // filters of the widgets it watched.
    PaintCounter test, comparison;
    W("Image1")->installEventFilter(&test);
    W("Image2")->installEventFilter(&comparison);
    Key(Qt::Key_Up);
    // An update requested by a handler arrives as a later paint event, so the event loop must run
    // before the counts mean anything.
    QTest::qWait(20);
    EXPECT_EQ(test.paints, 0);
    // One update may reach the widget as more than one paint event, so only the lower bound is
    // fixed.
    EXPECT_GE(comparison.paints, 1);
    ExpectViewShows(W("Image2"), form->ComparisonRaster(), {0, 170, 171, 250, 399});
    // One step up from 100 lengthens the bar on row 170 to 101.
    EXPECT_EQ(BarLength(form->ComparisonRaster(), 170), 101);
}

TEST_F(FormTest, TabVisitsTheControlsInTabOrder) {
    // Starting on the last stop makes the first Tab wrap round to Button1, so the loop covers the
    // full circle and ends where it began.
    B("BitBtn1")->setFocus(Qt::OtherFocusReason);
    // The whole radio group is a single stop, on its selected item, which is the first one at
    // start-up.
    auto* radio0 = W("RadioGroup1")->findChildren<QRadioButton*>().at(0);
    const std::vector<QWidget*> expected = {
        W("Button1"), W("Edit1"), W("Edit5"), W("Edit6"), S(Spinner::SpinEdit1)->Editor(),
        S(Spinner::SpinEdit2)->Editor(), W("Button3"), W("Edit3"), W("Edit4"), W("Edit13"), W("Button4"),
        W("Edit2"), W("Button5"), W("Edit7"), W("Edit8"), radio0, W("BitBtn1")};
    for (QWidget* next : expected) {
        Key(Qt::Key_Tab);
        ASSERT_EQ(Focused(), next) << next->objectName().toStdString() << " got "
                                   << (Focused() ? Focused()->objectName().toStdString() : "none");
    }
    // The focus already stands on the last entry, so the way back begins one before it: 16 steps
    // for the 17 stops, ending on Button1.
    for (auto it = expected.rbegin() + 1; it != expected.rend(); ++it) {
        Key(Qt::Key_Backtab);
        ASSERT_EQ(Focused(), *it) << (*it)->objectName().toStdString();
    }
    EXPECT_EQ(testPaints, 1) << "moving the focus runs no handler";
}

TEST_F(FormTest, AKeyboardTrialAdjustsRevealsAndResets) {
    // Each key is one step and one painting: 100 + 30 = 130 in the spinner, and 1 + 30 = 31
    // comparison paintings with the one from start-up.
    for (int i = 0; i < 30; ++i) Key(Qt::Key_Up);
    EXPECT_EQ(S(Spinner::SpinEdit1)->Text(), "130");
    EXPECT_EQ(BarLength(form->ComparisonRaster(), 170), 130);
    EXPECT_EQ(BarLength(form->TestRaster(), 170), 100);
    EXPECT_EQ(comparisonPaints, 31);

    QTest::mouseClick(B("Button4"), Qt::LeftButton);
    EXPECT_EQ(S(Spinner::SpinEdit1)->width(), 70);
    EXPECT_EQ(S(Spinner::SpinEdit2)->width(), 70);
    EXPECT_EQ(comparisonPaints, 31) << "showing the values repaints nothing";
    // The widened spinner covers the label beside it, all but its last columns.
    EXPECT_TRUE(S(Spinner::SpinEdit1)->isAncestorOf(form->childAt(760, 435)));
    EXPECT_EQ(form->childAt(779, 435), W("Label24"));

    QTest::mouseClick(B("Button1"), Qt::LeftButton);
    EXPECT_EQ(S(Spinner::SpinEdit1)->Text(), "100");
    EXPECT_EQ(S(Spinner::SpinEdit1)->width(), 21);
    EXPECT_EQ(BarLength(form->ComparisonRaster(), 170), 100);
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
    EXPECT_EQ(S(Spinner::SpinEdit1)->Editor()->selectedText(), "100");
}

TEST_F(FormTest, TypingABackgroundGreyKeepsTheFocusInItsField) {
    E("Edit6")->setFocus(Qt::TabFocusReason);
    // With the old number selected, the first digit replaces it and the others are appended.
    E("Edit6")->selectAll();
    Type("128");
    EXPECT_EQ(E("Edit6")->text(), "128");
    EXPECT_EQ(Focused(), E("Edit6"));
    EXPECT_EQ(form->ComparisonRaster().Pixel(100, 100), (Rgb{128, 128, 128}));
    // Every digit changes the text and repaints: "1", "12" and "128" make three paintings after
    // the one from start-up.
    EXPECT_EQ(testPaints, 1 + 3);

    form->repaint();  // paints whatever is pending now, so only the error's paints count
    PaintCounter testView;
    W("Image1")->installEventFilter(&testView);
    E("Edit6")->selectAll();
    // Deleting the selection is a single change of the text, so exactly one message is expected.
    Key(Qt::Key_Delete);
    // Fatal, because the lines below index the first entry.
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], "'' は整数ではありません.");
    EXPECT_EQ(box.captions[0], "ponzo");
    EXPECT_EQ(Focused(), E("Edit6"));
    // The stopped painting had cleared the test picture inside its ring: the view
    // is repainted to show that, not the discs of before.
    QTest::qWait(20);
    EXPECT_GE(testView.paints, 1);
    EXPECT_EQ(form->TestRaster().Pixel(200, 60), (Rgb{255, 255, 255}));
    ExpectViewShows(W("Image1"), form->TestRaster(), {0, 60, 170, 399});
}

TEST_F(FormTest, ChoosingTheOtherKindRunsANextTrialOnce) {
    auto items = W("RadioGroup1")->findChildren<QRadioButton*>();
    // The expected count of 2 is the start-up painting plus one for the new kind.
    QTest::mouseClick(items.at(1), Qt::LeftButton);
    EXPECT_EQ(testPaints, 2);
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
    QTest::mouseClick(items.at(1), Qt::LeftButton);
    EXPECT_EQ(testPaints, 2) << "re-choosing the selected item runs nothing";
    // The outline kind leaves the raster white inside the triangle's outline.
    EXPECT_EQ(form->TestRaster().Pixel(200, 100), (Rgb{0, 0, 0}));
    EXPECT_EQ(form->TestRaster().Pixel(150, 60), (Rgb{255, 255, 255}));
}

TEST_F(FormTest, AnArrowKeyInTheKindGroupChoosesTheOtherKind) {
    auto items = W("RadioGroup1")->findChildren<QRadioButton*>();
    items.at(0)->setFocus(Qt::TabFocusReason);
    // Qt moves the check along with the focus when an arrow key is pressed among exclusive radio
    // buttons, so the key alone chooses the kind.
    Key(Qt::Key_Down);
    EXPECT_TRUE(items.at(1)->isChecked());
    EXPECT_EQ(testPaints, 2);
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
}

// Every way into the kind group lands on the selected item, whichever it is, and an
// arrow key goes on from there. Qt alone would land Shift+Tab on the last item.
enum class Entry { Tab, Backtab, FrameClick, Program };

class KindGroupEntryTest : public FormTest, public ::testing::WithParamInterface<Entry> {
protected:
    // Tab and Backtab start from the neighbours of the group in tab order, Edit8 before it and
    // BitBtn1 after it, so one key is enough to enter. These two ways set their own starting focus
    // and don't depend on where the last change left it.
    void Enter() {
        switch (GetParam()) {
            case Entry::Tab:
                E("Edit8")->setFocus(Qt::OtherFocusReason);
                Key(Qt::Key_Tab);
                break;
            case Entry::Backtab:
                B("BitBtn1")->setFocus(Qt::OtherFocusReason);
                Key(Qt::Key_Backtab);
                break;
            case Entry::FrameClick:  // below the items, inside the frame
                QTest::mouseClick(W("RadioGroup1"), Qt::LeftButton, {}, QPoint(4, 90));
                break;
            case Entry::Program:
                // The focus is given to the group itself, which has to hand it on to the selected
                // item.
                W("RadioGroup1")->setFocus(Qt::OtherFocusReason);
                break;
        }
    }
};

TEST_P(KindGroupEntryTest, LandsOnTheSelectedItem) {
    const auto items = W("RadioGroup1")->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 2);
    // The kind changed by the keyboard, by the mouse and by the program in turn.
    const std::function<void()> changes[] = {
        [&] { Key(Qt::Key_Down); },
        [&] { QTest::mouseClick(items.at(0), Qt::LeftButton); },
        [&] { items.at(1)->setChecked(true); },
    };
    // Start-up accounts for the 1. Entering adds nothing and each change adds one, so the count
    // runs 2, 3, 4 in the loop and reaches 5 after the last arrow key.
    int expectedPaints = 1;
    for (const auto& change : changes) {
        Enter();
        // The selection on entry is 0, 1, 0 in the loop and 1 after it, so both items are tried as
        // the landing place. Each change must select the other item for this to hold.
        const int selected = items.at(0)->isChecked() ? 0 : 1;
        ASSERT_EQ(Focused(), items.at(selected)) << "item " << selected << " is selected";
        EXPECT_EQ(testPaints, expectedPaints) << "entering the group runs nothing";
        change();
        ASSERT_TRUE(items.at(1 - selected)->isChecked());
        ++expectedPaints;
        EXPECT_EQ(testPaints, expectedPaints);
    }
    // An arrow key from the entered item chooses the other kind.
    Enter();
    ASSERT_EQ(Focused(), items.at(1));
    Key(Qt::Key_Up);
    EXPECT_TRUE(items.at(0)->isChecked());
    EXPECT_EQ(testPaints, expectedPaints + 1);
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
}

std::string EntryName(const ::testing::TestParamInfo<Entry>& param) {
    // Indexed by the value of Entry, so the names must stay in the order of its enumerators, with
    // one for each.
    static const char* const kNames[] = {"Tab", "Backtab", "FrameClick", "Program"};
    return kNames[static_cast<int>(param.param)];
}

// gtest builds the test names from these suffixes, which must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, KindGroupEntryTest,
                         ::testing::Values(Entry::Tab, Entry::Backtab, Entry::FrameClick, Entry::Program), EntryName);

TEST_F(FormTest, EnterClicksOnlyTheFocusedButton) {
    // Moves the spinner off 100 so that a click on Button1, which resets it, can be seen: 105
    // means no click and 100 means one.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Up);
    E("Edit2")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_EQ(S(Spinner::SpinEdit1)->Text(), "105") << "no button is a default button";
    B("Button1")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_EQ(S(Spinner::SpinEdit1)->Text(), "100");
    EXPECT_EQ(Focused(), S(Spinner::SpinEdit1)->Editor());
}

TEST_F(FormTest, SavingWritesTheTestImageAndMovesTheFocusOnlyOnSuccess) {
    const testing_files::TempDir temp("ponzo-form");
    const std::filesystem::path dir = temp.FsPath();
    const auto path = dir / "test.bmp";

    // The folder "missing" is never created, so the file can't be either.
    E("Edit3")->setText(QString::fromStdString((dir / "missing" / "x.bmp").string()));
    QTest::mouseClick(B("Button3"), Qt::LeftButton);
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], "ファイル " + (dir / "missing" / "x.bmp").string() + " を作成できません.");
    EXPECT_EQ(Focused(), B("Button3"));

    E("Edit3")->setText(QString::fromStdString(path.string()));
    // Paints what the failed attempt left pending, so that the counter sees only the successful
    // save.
    form->repaint();
    PaintCounter testView;
    W("Image1")->installEventFilter(&testView);
    QTest::mouseClick(B("Button3"), Qt::LeftButton);
    EXPECT_EQ(Focused(), B("Button1"));
    QTest::qWait(20);
    EXPECT_EQ(testView.paints, 0) << "saving paints nothing, so nothing is redrawn";
    const std::string bytes = testing_files::ReadFile(path);
    BmpFile expected;
    EncodeBmp(form->TestRaster(), expected);
    // The std::equal below takes no end for the second range and reads as many bytes from it as
    // the file has, so the size is settled first.
    ASSERT_EQ(bytes.size(), kBmpFileBytes);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

// Each kind of text sits in its box with its baseline where the classic face puts
// it: at that face's ascent (16 at 19 pixels, 23 at 27) below the top of a cell as
// high as the characters, which each control places at the top of the text's room
// or in its middle (an odd spare row above it). The stand-in face's own
// ascent (17, 24) would set the top-placed texts a row lower. The baseline is
// found one row below the lowest row a "0" inks.
TEST_F(FormTest, TextsSitOnTheClassicFacesBaseline) {
    QTest::mouseClick(B("Button4"), Qt::LeftButton);  // the spinners' numbers shown
    B("Button4")->setFocus(Qt::OtherFocusReason);      // no caret in any field
    auto* radio = W("RadioGroup1")->findChildren<QRadioButton*>().at(0);
    auto* group = static_cast<QGroupBox*>(W("RadioGroup1"));
    SpinEdit* spin = S(Spinner::SpinEdit1);
    // cellTop is half the spare rows, rounded up, plus any frame. The radio item has 26 - 19 = 7
    // spare rows, giving 4; the spinner has 34 - 27 = 7, giving 4, plus its 2-row border.
    const struct {
        const char* what;
        QWidget* control;
        std::function<void(const QString&)> setText;
        int pixels;
        int cellTop;  // rows below the control's top
    } cases[] = {
        {"label: top of its box", W("Label32"),
         [&](const QString& t) { static_cast<QLabel*>(W("Label32"))->setText(t); }, 19, 0},
        {"group caption: its row inside the frame", group, [&](const QString& t) { group->setTitle(t); }, 19, 1},
        {"radio item: middle of 26 rows", radio, [&](const QString& t) { radio->setText(t); }, 19, 4},
        {"button: middle of 33 rows", W("Button4"), [&](const QString& t) { B("Button4")->setText(t); }, 19, 7},
        {"button: middle of 37 rows", W("Button3"), [&](const QString& t) { B("Button3")->setText(t); }, 19, 9},
        {"large button: middle of 53 rows", W("Button1"), [&](const QString& t) { B("Button1")->setText(t); }, 27,
         13},
        {"field: middle of 23 rows inside a 2-row frame", W("Edit1"),
         [&](const QString& t) { E("Edit1")->setText(t); }, 19, 2 + 2},
        {"spinner: middle of its editor's 34 rows inside a 2-row border", spin,
         [&](const QString& t) { spin->SetTextSilently(t); }, 27, 2 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.control->font().pixelSize(), c.pixels);
        // The control is drawn once with the digit and once with a blank. Frame, background and
        // other unchanged parts cancel out, which leaves the digit's ink.
        c.setText(QStringLiteral("0"));
        const QImage inked = c.control->grab().toImage();
        c.setText(QStringLiteral(" "));
        const QImage blank = c.control->grab().toImage();
        // Rows are scanned downwards, so the last difference found is the lowest; -1 means the two
        // pictures are equal.
        int lowest = -1;
        for (int y = 0; y < inked.height(); ++y)
            for (int x = 0; x < inked.width(); ++x)
                if (inked.pixel(x, y) != blank.pixel(x, y)) lowest = y;
        ASSERT_GE(lowest, 0) << "no text drawn";
        // For Button4 this is 7 + 16 = 23, and for the large Button1 13 + 23 = 36.
        EXPECT_EQ(lowest + 1, c.cellTop + (c.pixels == 27 ? 23 : 16));
    }
}

TEST(ApplicationFontTest, IsTheWindowFontExceptInMenus) {
    const QFont before = QApplication::font();
    // Read before the window font is installed, so that it is a reference independent of that
    // call.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    UseWindowFontForApplication();
    QLineEdit edit(QStringLiteral("100"));
    EXPECT_EQ(QFontInfo(edit.font()).family().toStdString(), "IPAPGothic");
    EXPECT_EQ(edit.font().pixelSize(), 19);
    // A field's context menu keeps the system's font, not the window's.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // The menu is never shown, so it must be polished by hand before its final font can be read.
    menu->ensurePolished();
    EXPECT_EQ(menu->font().toString(), system.toString());
    // Fonts set on QApplication hold for the whole process and would carry over into later tests.
    QApplication::setFont(before, "QMenu");
    QApplication::setFont(before);
}

struct CloseCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* focus;  // control that has the focus
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool closes;
};

class CloseTest : public FormTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, KeysCloseTheWindowOnlyWhereTheyShould) {
    const CloseCase& c = GetParam();
    W(c.focus)->setFocus(Qt::OtherFocusReason);
    // In a spinner the keys go to the inner editor, which is where a user types.
    QWidget* target = QString(c.focus) == "SpinEdit1" ? S(Spinner::SpinEdit1)->Editor() : W(c.focus);
    QTest::keyClick(target, c.key, c.mods);
    QTest::qWait(250);  // a mnemonic clicks with a short animation
    // Closing hides the window, but the fixture still owns the form, so it can be asked
    // afterwards.
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_TRUE(box.texts.empty());
}

// The cases come in contrasting groups: a bare C closes from a button but not from a field or
// spinner, Alt+C closes even from a field, and Enter closes only on the close button.
INSTANTIATE_TEST_SUITE_P(
    Keys, CloseTest,
    ::testing::Values(CloseCase{"AltC_in_field", "Edit1", Qt::Key_C, Qt::AltModifier, true},
                      CloseCase{"C_on_button", "Button1", Qt::Key_C, Qt::NoModifier, true},
                      CloseCase{"ShiftC_on_button", "Button4", Qt::Key_C, Qt::ShiftModifier, true},
                      CloseCase{"C_in_field_is_typed", "Edit4", Qt::Key_C, Qt::NoModifier, false},
                      CloseCase{"C_in_spinner_is_refused", "SpinEdit1", Qt::Key_C, Qt::NoModifier, false},
                      CloseCase{"Escape", "Button1", Qt::Key_Escape, Qt::NoModifier, false},
                      CloseCase{"Enter_in_field", "Edit3", Qt::Key_Return, Qt::NoModifier, false},
                      CloseCase{"Enter_on_close_button", "BitBtn1", Qt::Key_Return, Qt::NoModifier, true},
                      CloseCase{"Space_on_close_button", "BitBtn1", Qt::Key_Space, Qt::NoModifier, true}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ponzo
