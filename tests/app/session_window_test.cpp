// A session on the window, offscreen: the table's values in read-only fields, the
// start values, the rows of ended trials (closing included), and the data file's
// faults through the window: the box names the file, no trial is lost, and the rows
// arrive once there is room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <map>
#include <sstream>

#include "../data/rows_by_column.h"
#include "read_file.h"
#include "temp_folder.h"
#include "app/fonts.h"
#include "app/form.h"
#include "app/participant_dialog.h"
#include "app/spin_edit.h"
#include "core/errors.h"
#include "data/csv.h"
#include "data/rows.h"
#include "window/components.h"
#include "window/guard.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;

struct RecordingBox : ErrorBox {
    std::vector<std::string> texts;
    std::vector<std::string> informed;  // the session's end
    void Show(const std::string&, const std::string& text) override { texts.push_back(text); }
    void Inform(const std::string&, const std::string& text) override { informed.push_back(text); }
};

using data::Column;

// The data file's rows, each field under its column.
std::vector<std::map<Column, std::string>> Rows(const std::string& path) {
    return testing_files::RowsByColumn(testing_files::ReadFile(path));
}

class SessionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallErrorBox(&box, "ponzo");
    }
    void TearDown() override {
        if (form) {
            form->Trial().beforeNextTrial = nullptr;
            form->Trial().afterNextTrial = nullptr;
            form->Trial().onSpinnerChanged = nullptr;
        }
        form.reset();
        session.reset();
        SetAfterHandler(nullptr);
        InstallErrorBox(nullptr, "");
        // A test that starts several sessions in turn starts each in an empty folder,
        // as the session files are named by a fixed start time.
        std::error_code ec;
        fs::remove_all(folder / "data", ec);
    }

    // Starts a session on a new window; calls may fail writes on demand.
    void Begin(std::optional<std::string> table, int repetitions = 1) {
        session::SessionSetup setup;
        setup.participant = participant;
        if (table) setup.conditionsFile = session::ConditionsFile{"t.tsv", *table};
        setup.repetitions = repetitions;
        setup.start = session::StartRule{true, 5, 5};
        if (forcedChoice) {
            setup.repetitions = 1;
            setup.start = {};
            setup.procedure.procedure = session::ProcedureKind::ForcedChoice;
            setup.procedure.trials = 2;
        }
        setup.folder = (folder / "data").string();
        session::FileCalls calls = session::FileCalls::System();
        calls.write = [this, real = calls.write](platform::Handle file, const void* data, std::size_t size) -> std::ptrdiff_t {
            if (diskFull) {
                platform::SetLastError(platform::kDiskFull);
                return -1;
            }
            return real(file, data, size);
        };
        session = std::make_unique<session::Session>(
            session::Session::Start(setup, {}, {"2026-12-15T00:00:00.000+00:00", "20261215_000000"}, "test", calls));
        form = std::make_unique<Form1>();
        SetAfterHandler([this] { form->UpdateViews(); });
        form->AttachSession(*session);
        form->RunFormCreate();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void Click(const char* name) { QTest::mouseClick(form->Control(name), Qt::LeftButton); }
    std::string Text(const char* name) { return static_cast<QLineEdit*>(form->Control(name))->text().toStdString(); }
    SpinEdit* Spin(Spinner s) { return form->Spin(s); }

    const testing_files::TempDir temp{"ponzo-session-window"};
    const fs::path folder = temp.Path();
    RecordingBox box;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<Form1> form;
    bool diskFull = false;
    bool forcedChoice = false;
    std::string participant = "P";
};

TEST_F(SessionWindowTest, TheTableFillsReadOnlyFieldsAndTheStartValuesFollow) {
    Begin("name\tlength\tkind\tbackground_grey\na\t80\t1\t$80\n");
    EXPECT_EQ(Text("Edit2"), "80");
    EXPECT_EQ(Text("Edit6"), "$80");
    EXPECT_EQ(form->KindIndex(), 1);
    EXPECT_TRUE(static_cast<QLineEdit*>(form->Control("Edit6"))->isReadOnly());
    EXPECT_FALSE(form->Control("RadioGroup1")->findChild<QButtonGroup*>()->button(0)->isEnabled());
    const int upper = Spin(Spinner::SpinEdit1)->Text().toInt(), lower = Spin(Spinner::SpinEdit2)->Text().toInt();
    EXPECT_EQ(std::abs(upper - 80), 5);
    EXPECT_EQ(std::abs(lower - 80), 5);
    EXPECT_TRUE(form->windowTitle().endsWith(QString::fromUtf8("— P 試行 1/1")));
    EXPECT_EQ(static_cast<QLabel*>(form->Control("Label32"))->text().toStdString(),
              fs::path(session->File().Path()).filename().string());

    QTest::keyClick(Spin(Spinner::SpinEdit1)->Editor(), Qt::Key_Up);
    QTest::keyClick(Spin(Spinner::SpinEdit1)->Editor(), Qt::Key_Up);
    Click("Button1");
    auto rows = Rows(session->File().Path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][Column::Kind], "1");
    EXPECT_EQ(rows[0][Column::BackgroundGrey], "128");  // as the painting read it
    EXPECT_EQ(rows[0][Column::Length], "80");
    EXPECT_EQ(rows[0][Column::UpperStart], std::to_string(upper));
    EXPECT_EQ(rows[0][Column::UpperSetting], std::to_string(upper + 2));
    EXPECT_EQ(rows[0][Column::UpperSteps], "2");
    EXPECT_EQ(rows[0][Column::LowerSteps], "0");
    // The last trial ended: the session says it is complete, and the window closes.
    QTRY_COMPARE(box.informed.size(), 1u);
    EXPECT_NE(box.informed[0].find(session->File().Path()), std::string::npos);
    QTRY_VERIFY(!form->isVisible());
    EXPECT_EQ(Rows(session->File().Path()).size(), 1u) << "closing after the end records nothing more";
}

// Label32 names the data file whole: its underscores, below the baseline, lie
// inside the window (the label's place would cut them off), and a name too long for
// the room to the window's edge is shortened in the middle, the tooltip whole.
TEST_F(SessionWindowTest, TheDataFileNameReadsWhole) {
    Begin(std::nullopt);
    const QLabel* label = form->Label32();
    const QRect at = label->geometry();
    EXPECT_LE(at.bottom(), kClientHeight - 1);
    EXPECT_EQ(label->text().toStdString(), "P_s1_20261215_000000.csv");
    // The lowest marks the label leaves on the window are its three underscores.
    const QImage window = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb teal = ColorFor(FontKind::Teal).rgb();
    int lowest = -1;
    for (int y = at.top(); y <= std::min(at.bottom(), window.height() - 1); ++y)
        for (int x = at.left(); x <= at.right(); ++x)
            if (window.pixel(x, y) == teal) lowest = y;
    ASSERT_GE(lowest, 0);
    int runs = 0;
    for (int x = at.left(); x <= at.right(); ++x)
        runs += window.pixel(x, lowest) == teal && window.pixel(x - 1, lowest) != teal;
    EXPECT_EQ(runs, 3);
    EXPECT_GT(lowest, at.top() + ClassicAscent(label->font().pixelSize()) - 1) << "the underscores are below the baseline";

    TearDown();
    SetUp();
    participant = std::string(60, 'W');
    Begin(std::nullopt);
    EXPECT_LE(form->Label32()->geometry().right(), kClientWidth - 1);
    EXPECT_TRUE(form->Label32()->text().contains(QChar(0x2026)));
    EXPECT_TRUE(form->Label32()->text().endsWith(".csv"));
    EXPECT_EQ(form->Label32()->toolTip().toStdString(), session->File().Path());
}

// A failure while the start values are set leaves the trial running: its row starts
// from the bars as they are, with none of the last trial's steps or reveal.
TEST_F(SessionWindowTest, AFailureSettingTheStartValuesCarriesNothingOfTheLastTrial) {
    Begin("name\tlength\na\t80\n", 3);
    bool fail = false;
    TrialCycle& cycle = form->Trial();
    cycle.onSpinnerChanged = [this, &fail, inner = cycle.onSpinnerChanged](Spinner s) {
        inner(s);
        // The next trial sets both bars to 80 first; the start values come after.
        if (fail && Spin(s)->Text() != "80") {
            fail = false;
            throw EConvertError("the start value could not be shown");
        }
    };
    QTest::keyClick(Spin(Spinner::SpinEdit1)->Editor(), Qt::Key_Up);
    QTest::keyClick(Spin(Spinner::SpinEdit2)->Editor(), Qt::Key_Down);
    Click("Button4");  // reveal
    fail = true;
    Click("Button1");
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_FALSE(fail);
    const std::string upperShown = Spin(Spinner::SpinEdit1)->Text().toStdString();
    EXPECT_TRUE(form->windowTitle().endsWith(QString::fromUtf8("試行 2/3")));
    Click("Button1");
    auto rows = Rows(session->File().Path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][Column::UpperSteps], "1");
    EXPECT_EQ(rows[0][Column::Revealed], "1");
    EXPECT_EQ(rows[1][Column::UpperStart], upperShown);  // set before its change failed
    EXPECT_EQ(rows[1][Column::LowerStart], "80");        // never set
    EXPECT_EQ(rows[1][Column::UpperSteps], "0");
    EXPECT_EQ(rows[1][Column::LowerSteps], "0");
    EXPECT_EQ(rows[1][Column::Revealed], "0");
}

TEST_F(SessionWindowTest, ClosingTheWindowRecordsTheTrialInProgress) {
    Begin(std::nullopt);
    QTest::keyClick(Spin(Spinner::SpinEdit1)->Editor(), Qt::Key_Down);
    form->close();
    auto rows = Rows(session->File().Path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][Column::UpperSteps], "1");
    EXPECT_EQ(rows[0][Column::LocalTime].size(), 29u);  // local time with milliseconds and offset
    EXPECT_EQ(rows[0][Column::EndedBy], "closed");
}

TEST_F(SessionWindowTest, ByHandEveryNextTrialEndsATrialButOneThatCannotStart) {
    Begin(std::nullopt);
    auto* edit6 = static_cast<QLineEdit*>(form->Control("Edit6"));
    edit6->setText("12");  // the background field's change
    static_cast<QLineEdit*>(form->Control("Edit2"))->setText("x");
    Click("Button1");  // cannot read the bar length: the trial goes on
    ASSERT_EQ(box.texts.size(), 1u);
    static_cast<QLineEdit*>(form->Control("Edit2"))->setText("90");
    Click("Button1");
    auto rows = Rows(session->File().Path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][Column::EndedBy], "background");
    EXPECT_EQ(rows[1][Column::EndedBy], "button");
    EXPECT_EQ(rows[1][Column::BackgroundGrey], "12");
    EXPECT_EQ(rows[1][Column::Length], "100") << "the length its painting read, not the text typed since";
}

// Typing 128 into the background field by hand: every digit starts a next trial on
// the screen, but the data file gets the trial before the typing, ended at its first
// digit, and then one trial of 128, once the typing has stopped.
TEST_F(SessionWindowTest, ByHandABackgroundTypedIsOneTrialNotOnePerDigit) {
    enum Settle { Enter, Tab, Pause, Step, None };
    const struct {
        const char* what;
        Settle settle;  // after 128
    } cases[] = {{"Enter", Enter}, {"Tab to the next field", Tab}, {"a pause", Pause}, {"a step", Step}, {"none", None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Begin(std::nullopt);
        QLineEdit* edit6 = form->Edit(Field::Edit6);
        QTest::keyClick(Spin(Spinner::SpinEdit1)->Editor(), Qt::Key_Up);
        const auto typeOver = [&](const char* text) {
            edit6->setFocus(Qt::MouseFocusReason);
            edit6->selectAll();
            QTest::keyClicks(edit6, text);
        };
        typeOver("128");
        EXPECT_EQ(Text("Edit6"), "128");
        EXPECT_EQ(Spin(Spinner::SpinEdit1)->Text(), "100") << "each digit still starts a next trial";
        EXPECT_TRUE(edit6->hasFocus());
        EXPECT_TRUE(form->windowTitle().endsWith(QString::fromUtf8("試行 2")));
        switch (c.settle) {
            case Enter: QTest::keyClick(edit6, Qt::Key_Return); break;
            case Tab: QTest::keyClick(edit6, Qt::Key_Tab); break;
            case Pause: QTest::qWait(1100); break;
            case Step: QTest::mouseClick(Spin(Spinner::SpinEdit2)->UpButton(), Qt::LeftButton); break;
            case None: break;
        }
        typeOver("64");
        Click("Button1");

        auto rows = Rows(session->File().Path());
        ASSERT_EQ(rows.size(), c.settle != None ? 3u : 2u);
        EXPECT_EQ(rows[0][Column::BackgroundGrey], "255");
        EXPECT_EQ(rows[0][Column::EndedBy], "background");
        EXPECT_EQ(rows[0][Column::UpperSteps], "1");
        if (c.settle != None) {
            EXPECT_EQ(rows[1][Column::BackgroundGrey], "128");
            EXPECT_EQ(rows[1][Column::EndedBy], "background");
            EXPECT_EQ(rows[1][Column::LowerSteps], c.settle == Step ? "1" : "0");
        }
        EXPECT_EQ(rows.back()[Column::BackgroundGrey], "64");
        EXPECT_EQ(rows.back()[Column::EndedBy], "button");
        EXPECT_EQ(rows.back()[Column::UpperStart], "100");
        EXPECT_EQ(rows.back()[Column::UpperSteps], "0");
    }
}

TEST_F(SessionWindowTest, AFullDiskShowsTheBoxAndTheRowsArriveOnceThereIsRoom) {
    Begin("name\na\n", 4);
    diskFull = true;
    Click("Button1");
    Click("Button1");
    QTRY_COMPARE(box.texts.size(), 1u);
    EXPECT_NE(box.texts[0].find(session->File().Path()), std::string::npos) << box.texts[0];
    EXPECT_NE(box.texts[0].find("No space left"), std::string::npos) << box.texts[0];
    EXPECT_EQ(Rows(session->File().Path()).size(), 0u);
    EXPECT_EQ(session->File().Pending(), 2u);
    diskFull = false;
    Click("Button1");
    auto rows = Rows(session->File().Path());
    ASSERT_EQ(rows.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[k][Column::Trial], std::to_string(k + 1));
}

TEST_F(SessionWindowTest, ARowStillUnwrittenAtCloseGoesToAFileTheBoxNames) {
    Begin("name\na\n", 3);
    diskFull = true;
    Click("Button1");
    form->close();
    ASSERT_FALSE(box.texts.empty());
    const std::string& text = box.texts.back();
    const auto at = text.find("記録のすべてを ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string saved = text.substr(at + std::string("記録のすべてを ").size(),
                                          text.find(" に保存") - at - std::string("記録のすべてを ").size());
    auto rows = Rows(saved);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][Column::EndedBy], "closed");
    fs::remove(saved);
}

TEST_F(SessionWindowTest, ARemovedFolderIsMadeAgainWithEveryRowAndTheJson) {
    Begin("name\na\n", 3);
    Click("Button1");
    fs::remove_all(folder / "data");
    Click("Button1");
    EXPECT_TRUE(box.texts.empty());
    EXPECT_EQ(Rows(session->File().Path()).size(), 2u);
    EXPECT_TRUE(fs::exists(session->JsonPath()));
}

// A table the session cannot run ends the program before anything is asked or made,
// with exit status 2 and the file and line in the message.
TEST(ReadSessionRequest, RefusesATableTheSessionCannotRun) {
    const testing_files::TempDir temp("ponzo-request");
    const fs::path folder = temp.Path();
    const std::string table = (folder / "t.tsv").string();
    const struct {
        const char* text;
        const char* start;
        const char* message;
    } cases[] = {
        {"name\tlength\nlong\t80\nshort\t30\n", "balanced:10..40",
         "ponzo: %s:3: with --start balanced:10..40, condition 'short' (length 30) could start a comparison bar "
         "at -10 pixels; a bar must be at least 1 pixel long, so the length must be at least 41\n"},
        {"name\tblock\na\tb\xE9ta\n", "same", "ponzo: %s:2:2: text that is not UTF-8; save the table as UTF-8\n"},
    };
    for (const auto& c : cases) {
        std::ofstream(table, std::ios::binary) << c.text;
        const std::vector<std::string_view> args{"--conditions", table, "--participant", "P", "--start", c.start};
        std::ostringstream err;
        std::streambuf* const old = std::cerr.rdbuf(err.rdbuf());
        const SessionRequest request = ReadSessionRequest(args, true);
        std::cerr.rdbuf(old);
        EXPECT_EQ(request.exitStatus, kExitBadInput) << c.text;
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, table);
        EXPECT_EQ(err.str(), expected);
    }
}

// The participant dialog: a participant that cannot be part of a file name is
// refused in words and the dialog stays; Cancel gives nothing.
TEST(AskParticipant, RefusesAnUnusableParticipantAndCancelGivesNothing) {
    auto dialog = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };
    std::string participant;
    int number = 1;
    std::string shown;
    QTimer::singleShot(0, [&] {
        QDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>("participant")->setText("../x");
        d->findChild<QSpinBox*>("session")->setValue(4);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        shown = d->findChild<QLabel*>("problem")->text().toStdString();
        EXPECT_TRUE(d->isVisible()) << "the dialog closed on a bad participant";
        // An input method's ideographic space at the end is no part of the name.
        d->findChild<QLineEdit*>("participant")->setText(QString::fromUtf8("P07\u3000"));
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        if (d->isVisible()) d->reject();  // refused: fail below rather than hang
    });
    ASSERT_TRUE(AskParticipant(participant, number));
    EXPECT_EQ(shown, "the participant '../x' starts with '.'");
    EXPECT_EQ(participant, "P07");
    EXPECT_EQ(number, 4);

    QTimer::singleShot(0, [&] { dialog()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
    std::string other = "unchanged";
    EXPECT_FALSE(AskParticipant(other, number));
    EXPECT_EQ(other, "unchanged");
}

// The pixels of a raster's row inside its frame that are not its background.
int BarPixels(const Raster& raster, int row) {
    const Rgb background = raster.Pixel(1, 1);
    int count = 0;
    for (int x = 1; x < Raster::kLastColumn; ++x) count += raster.Pixel(x, row) == background ? 0 : 1;
    return count;
}

// A forced-choice session on the Qt window: each trial shows the procedure's bar
// alone in the comparison view; Up and Down answer whatever has the focus, the
// controls run nothing, and the session runs to its end.
TEST_F(SessionWindowTest, AForcedChoiceSessionIsAnsweredByTheArrowsAndRunsToItsEnd) {
    forcedChoice = true;
    Begin("name\tlength\tupper_row\tlower_row\na\t80\t150\t260\n");
    EXPECT_TRUE(static_cast<QLineEdit*>(form->Control("Edit2"))->isReadOnly());
    EXPECT_FALSE(form->RadioGroup1()->Items()->button(0)->isEnabled());
    EXPECT_TRUE(form->windowTitle().contains(QString::fromUtf8("（強制選択法）")));
    const std::size_t planned = session->Planned();
    ASSERT_EQ(planned, 4u);  // two bars, two trials each
    for (std::size_t k = 0; k < planned; ++k) {
        SCOPED_TRACE(k);
        const session::ChoiceTrial trial = session->CurrentChoice();
        const bool upper = trial.bar == forced_choice::Bar::Upper;
        EXPECT_EQ(BarPixels(form->ComparisonRaster(), upper ? 150 : 260), trial.comparisonLength);
        EXPECT_EQ(BarPixels(form->ComparisonRaster(), upper ? 260 : 150), 0);
        EXPECT_GT(BarPixels(form->TestRaster(), 150), 0);
        if (k == 0) {
            Click("Button1");
            Click("Button2");
            EXPECT_EQ(session->Recorded(), 0u);
            EXPECT_EQ(session->CurrentChoice().d, trial.d);
        }
        // The answer waits for the trial on the screen: pressed again until it counts.
        QWidget* editor = Spin(Spinner::SpinEdit1)->Editor();
        const QString before = Spin(Spinner::SpinEdit1)->Text();
        for (int tries = 0; tries < 200 && session->Recorded() == k; ++tries) {
            QTest::keyClick(editor, k % 2 ? Qt::Key_Down : Qt::Key_Up);
            if (session->Recorded() == k) QTest::qWait(5);
        }
        ASSERT_EQ(session->Recorded(), k + 1);
        EXPECT_EQ(Spin(Spinner::SpinEdit1)->Text(), before) << "the arrow stepped the spinner";
    }
    QTRY_COMPARE(box.informed.size(), 1u);
    QTRY_VERIFY(!form->isVisible());
    const std::string text = testing_files::ReadFile(session->File().Path());
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), planned + 1);
    for (std::size_t k = 0; k < planned; ++k)
        EXPECT_NE(lines[k + 1].find(k % 2 ? ",shorter," : ",longer,"), std::string::npos) << lines[k + 1];
    EXPECT_TRUE(box.texts.empty());
}

}  // namespace
}  // namespace ponzo
