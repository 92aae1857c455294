// A forced-choice session's files: its options, its header and JSON, its rows
// answered by a simulated observer, and resume from the rows' answers (after a cut
// at any trial, and refused for rows that do not fit).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/csv.h"
#include "data/rows.h"
#include "forced_choice/simulated_observer.h"
#include "session/options.h"
#include "session/session.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo::session {
namespace {

namespace fs = std::filesystem;
using forced_choice::Bar;


// Binary mode keeps each '\n' as one byte on every platform, so text cut at a byte offset lands on
// disk exactly as given. The stream is a temporary: it is flushed and closed at the end of the
// statement, before the next line opens the file.
void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Two conditions: four tracks, at the window's default length (100).
constexpr const char* kTable = "name\tkind\tblock\nshort\t0\tA\nplain\t1\tB\n";
// Trials per track, not per session: with four tracks a whole session has 4 * 5 = 20.
constexpr int kTrials = 5;

class ChoiceFiles : public ::testing::Test {
protected:
    // The folder is only named here, not made, which lets a test check that a refused start left
    // nothing behind. The seed, range and trials are repeated by hand where a test builds a
    // Procedure of its own, so change them together.
    SessionSetup Setup() const {
        SessionSetup setup;
        setup.participant = "P01";
        setup.session = 2;
        setup.conditionsFile = ConditionsFile{"table.tsv", kTable};
        setup.seed = 11;
        setup.procedure.procedure = ProcedureKind::ForcedChoice;
        setup.procedure.trials = kTrials;
        setup.procedure.range = DRange{-12, 16};
        setup.folder = (folder_ / "data").string();
        return setup;
    }
    static Stamp At() { return {"2026-12-15T14:03:22.517+09:00", "20261215_140322"}; }

    // Answers `count` trials (all: -1) as an observer with a PSE of +3 on every track.
    static void Run(Session& s, int count = -1) {
        // All four tracks get the same true function. A new observer is built on each call, which
        // is why it has to catch up below when the session already holds answers.
        forced_choice::SimulatedObserver observer(std::vector<forced_choice::TrueFunction>(4, {3.0, 2.0, 0.02}), 5);
        // The observer's stream must be where it would be after the trials already
        // answered: each of them drew once.
        for (int k = 0; k < s.Choice().AnsweredTrials(); ++k) observer.Answer(0, 0);
        // A count beyond the trials that are left is harmless, since Done() ends the loop first.
        for (int k = 0; (count < 0 || k < count) && !s.Done(); ++k) {
            const ChoiceTrial t = s.CurrentChoice();
            // The response time comes from the trial's number (400 for trial 1, 419 for trial 20),
            // not from k, and the local time is fixed. A resumed session therefore writes the same
            // rows as an unbroken one.
            ASSERT_TRUE(s.Answer(observer.Answer(t.track, t.d), 400 + t.number - 1, "2026-12-15T14:03:30.000+09:00"));
        }
    }

    // Must stay declared before folder_, which is initialised from it: members are initialised in
    // order of declaration.
    const testing_files::TempDir temp_{"ponzo-fc-session"};
    const fs::path folder_ = temp_.Path();
};

TEST_F(ChoiceFiles, AWholeSessionWritesOneRowPerAnswerWithTheProceduresTrials) {
    std::string path, json;
    // A second procedure with the same range, trials and seed as Setup(), run without any files.
    // It is fed the answers read from the rows, so it must arrive at the same track, d and
    // posterior for each of them.
    forced_choice::Procedure alone(ChoiceSettings(
        [&] {
            SessionInfo info;
            info.range = {-12, 16};
            info.trialsPerTrack = kTrials;
            info.seed = 11;
            return info;
        }(),
        2));
    {
        // The inner scope ends the session before its file is read and later given to Resume. Both
        // paths are copied out because they are needed after the session is gone.
        Session s = Session::Start(Setup(), {}, At(), "1");
        EXPECT_TRUE(s.ForcedChoice());
        EXPECT_EQ(s.Planned(), 4u * kTrials);
        Run(s);
        EXPECT_TRUE(s.Done());
        path = s.File().Path();
        json = s.JsonPath();
    }
    const std::string text = testing_files::ReadFile(path);
    data::ChoiceRowReader rows(data::TextSource(text), data::ChoiceDataColumns({"block"}));
    int trial = 0;
    std::vector<int> perTrack(4, 0);
    while (rows.Next()) {
        const data::ChoiceRecord r = rows.Record();
        // Next() comes before this row's answer and Answer() after the checks on d. The order
        // matters, because the answers given so far shape the trials that follow.
        const forced_choice::Trial next = alone.Next();
        ++trial;
        EXPECT_EQ(r.trial, trial);
        EXPECT_EQ(r.d, next.d) << "trial " << trial;
        EXPECT_EQ(r.condition, forced_choice::ConditionOf(next.track) == 0 ? "short" : "plain");
        EXPECT_EQ(r.extras, std::vector<std::string>{forced_choice::ConditionOf(next.track) == 0 ? "A" : "B"});
        EXPECT_EQ(r.lowerBar, forced_choice::BarOf(next.track) == Bar::Lower);
        // Repetitions count within a track, so each track runs from 1 to 5 however the tracks are
        // interleaved.
        EXPECT_EQ(r.repetition, ++perTrack[next.track]);
        EXPECT_EQ(r.parameters[static_cast<std::size_t>(Parameter::Kind)],
                  std::to_string(forced_choice::ConditionOf(next.track)));
        EXPECT_EQ(r.parameters[static_cast<std::size_t>(Parameter::Length)], "100");
        // The table gives no length, so the default of 100 applies: d = -12 gives a comparison of
        // 88, d = 16 one of 116.
        EXPECT_EQ(r.comparisonLength, 100 + next.d);
        EXPECT_EQ(r.responseMs, 400 + trial - 1);
        alone.Answer(r.longer);
        // Read after Answer(), because a row's summary already includes that row's own answer.
        const auto mu = alone.TrackAt(next.track).Mu();
        // Both sides go through SummaryText, so they are compared as the file's text form and not
        // as doubles of full precision.
        EXPECT_EQ(data::SummaryText(r.muMean), data::SummaryText(mu.mean));
        EXPECT_EQ(data::SummaryText(r.muSd), data::SummaryText(mu.sd));
    }
    // Without this count, a reader that stopped early would pass, since the loop checks only the
    // rows it gets.
    EXPECT_EQ(trial, 4 * kTrials);
    EXPECT_TRUE(alone.Finished());
    // The adjustment's reader (resume's and the report's) names the file for what it is.
    try {
        // Building the reader is enough to be refused; no row is asked for.
        data::RowReader adjustment{data::TextSource(text)};
        ADD_FAILURE() << "read as an adjustment file";
    } catch (const data::FormatError& e) {
        EXPECT_STREQ(e.what(), "a forced-choice session's data file, not an adjustment session's");
    }
    EXPECT_TRUE(data::IsChoiceHeader(data::ChoiceDataColumns({"block"})));
    // An adjustment table's further columns may bear the same names.
    EXPECT_FALSE(data::IsChoiceHeader(data::DataColumns({"procedure", "d", "answer"})));
    // The header is spelled out in full so that a renamed or moved column fails here. The table's
    // own column, block, stands between condition and the parameters.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "participant,session,trial,repetition,condition,block,kind,diameter,inducer_grey,background_grey,"
              "length,upper_row,lower_row,procedure,bar,d,comparison_length,answer,response_ms,mu_mean,mu_sd,"
              "sigma_mean,sigma_sd,local_time");

    const auto root = nlohmann::json::parse(testing_files::ReadFile(json));
    EXPECT_EQ(root["format_version"], 3);
    EXPECT_EQ(root["procedure"], "forced-choice");
    EXPECT_EQ(root["forced_choice"]["trials_per_track"], kTrials);
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(root["forced_choice"]["range"], (nlohmann::json{{"min", -12}, {"max", 16}}));
    EXPECT_EQ(root["forced_choice"]["grids"]["mu_points"], forced_choice::kMuPoints);
    EXPECT_EQ(root["forced_choice"]["grids"]["sigma_points"], forced_choice::kSigmaPoints);
    EXPECT_EQ(root["forced_choice"]["grids"]["lapse_points"], forced_choice::kLapsePoints);
    EXPECT_EQ(root["seed"], 11);
    // No trials are listed ahead, as each d is settled only once the earlier answers are in.
    EXPECT_TRUE(root["planned_trials"].empty());

    try {
        Session::Resume(path, nullptr);
        FAIL() << "a complete session resumed";
    } catch (const ResumeError& e) {
        EXPECT_NE(std::string(e.what()).find("is complete: all 20 trials"), std::string::npos) << e.what();
    }
}

TEST_F(ChoiceFiles, AnAdjustmentSessionsJsonStaysAtItsVersionWithoutTheProcedure) {
    SessionSetup setup = Setup();
    // The default options mean the adjustment procedure, and they also clear the trials and range
    // that Setup() filled in.
    setup.procedure = ProcedureOptions{};
    Session s = Session::Start(setup, {}, At(), "1");
    EXPECT_FALSE(s.ForcedChoice());
    const auto root = nlohmann::json::parse(testing_files::ReadFile(s.JsonPath()));
    EXPECT_EQ(root["format_version"], 2);
    // contains() is used because root is const, and indexing a const json object with a key it
    // lacks is undefined.
    EXPECT_FALSE(root.contains("procedure"));
    EXPECT_FALSE(root.contains("forced_choice"));
    EXPECT_EQ(root["columns"], data::DataColumns({"block"}));
}

// A crash after k answered trials, with the next row half written: resume drops the
// half row and continues at trial k + 1 with the d the unbroken session showed, and
// finishing gives the unbroken session's file.
TEST_F(ChoiceFiles, ResumeAfterACutAtEveryTrialContinuesAsTheUnbrokenSession) {
    std::string whole;
    {
        SessionSetup setup = Setup();
        // The whole session and each cut one get a folder of their own, so no two of them share a
        // file.
        setup.folder = (folder_ / "whole").string();
        Session s = Session::Start(setup, {}, At(), "1");
        Run(s);
        whole = testing_files::ReadFile(s.File().Path());
    }
    std::vector<std::size_t> lineStarts;
    // Entry k is where row k + 1 starts, entry 0 being the first row after the header. The header
    // and 20 rows end in 21 newlines, so the last entry, 20, is the end of the text and serves as
    // the end of row 20.
    for (std::size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1))
        lineStarts.push_back(at + 1);
    // k = 0 leaves only the header whole, and k = 19 cuts the last row.
    for (int k = 0; k < 4 * kTrials; ++k) {
        SCOPED_TRACE("cut after trial " + std::to_string(k));
        SessionSetup setup = Setup();
        setup.folder = (folder_ / ("cut" + std::to_string(k))).string();
        std::string path;
        {
            // Started only to make the session's files at this path. The scope closes it before
            // the data file is overwritten and resumed.
            Session s = Session::Start(setup, {}, At(), "1");
            path = s.File().Path();
        }
        // Row k + 1 cut in its middle.
        const std::size_t end = lineStarts[static_cast<std::size_t>(k)];
        // If row k + 1 starts at byte 100 and the next at 160, the text is cut at 130: 30 bytes of
        // the row stay, without its newline.
        const std::size_t half = end + (lineStarts[static_cast<std::size_t>(k) + 1] - end) / 2;
        Spit(path, whole.substr(0, half));
        std::string note;
        Session s = Session::Resume(path, &note);
        EXPECT_NE(note.find("was cut short"), std::string::npos) << note;
        EXPECT_EQ(s.Recorded(), static_cast<std::size_t>(k));
        EXPECT_EQ(s.TrialNumber(), k + 1);
        data::ChoiceRowReader rows(data::TextSource(whole), data::ChoiceDataColumns({"block"}));
        // Reads k + 1 rows, so Record() is then the row that was cut, as the unbroken session
        // wrote it.
        for (int r = 0; r <= k; ++r) ASSERT_TRUE(rows.Next());
        EXPECT_EQ(s.CurrentChoice().d, rows.Record().d);
        Run(s);
        // Compares every byte, so a leftover of the half row or a row written twice would show.
        EXPECT_EQ(testing_files::ReadFile(path), whole);
    }
}

struct Refusal {
    // Used as the test's name, so it may hold only letters and digits.
    const char* name;
    // Row 2's fields (the header is row 0), by column name, and what to put there.
    std::string column, value;
    // A part of the expected message, not all of it.
    const char* why;
};

// ChoiceFiles already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ChoiceResumeRefuses : public ChoiceFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ChoiceResumeRefuses, ARowThatDoesNotFitThePlanNamingTheRow) {
    std::string path;
    {
        Session s = Session::Start(Setup(), {}, At(), "1");
        // Four answers leave whole rows after the altered one, so the fault lies in the middle of
        // the file and not at its end.
        Run(s, 4);
        path = s.File().Path();
    }
    const std::string written = testing_files::ReadFile(path);
    data::CsvReader reader(data::TextSource(written));
    std::vector<std::vector<std::string>> records;
    while (reader.Next()) records.emplace_back(reader.Fields().begin(), reader.Fields().end());
    const auto& header = records[0];
    const auto at = static_cast<std::size_t>(std::find(header.begin(), header.end(), GetParam().column) - header.begin());
    // Stops a misspelt column name, for which find() gives the end, before it is used as an index.
    ASSERT_LT(at, header.size());
    std::string& field = records[2][at];
    // "flip" and "+1" work on the value the session wrote, so the cases need not know it. Any
    // other value is put in as it stands, "flip-bar" too, which is why that case expects a bar
    // that is neither lower nor upper.
    field = GetParam().value == "flip" ? (field == "longer" ? "shorter" : "longer")
          : GetParam().value == "+1"   ? std::to_string(std::stoi(field) + 1)
                                       : GetParam().value;
    std::string text;
    for (const auto& r : records) text += data::CsvLine(r);
    Spit(path, text);
    try {
        Session::Resume(path, nullptr);
        FAIL() << "resumed";
    } catch (const ResumeError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
    }
}

// Each case alters one field and leaves the rest of its row alone. Raising comparison_length by 1,
// for example, breaks its sum with the unchanged length and d.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChoiceResumeRefuses,
    ::testing::Values(
        // Another answer gives another posterior, so the summary no longer fits.
        Refusal{"AnotherAnswer", "answer", "flip", "the posterior after trial 2 is not the one its answers give"},
        Refusal{"AnotherD", "d", "+1", "trial 2 should ask about condition"},
        Refusal{"AnotherBar", "bar", "flip-bar", "is neither lower nor upper"},
        Refusal{"AnotherTrialNumber", "trial", "7", "trial 7 is not in its place"},
        Refusal{"AnotherLength", "comparison_length", "+1", "the comparison_length is not length + d"},
        Refusal{"AnotherParticipant", "participant", "P02", "another participant or session"},
        Refusal{"AnotherBlock", "block", "Z", "a column of the conditions table differs"},
        Refusal{"AnswerNoWord", "answer", "yes", "the answer 'yes' is neither longer nor shorter"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ChoiceFiles, ATableTheProcedureCannotRunIsRefusedBeforeAnythingIsMade) {
    // The limits follow from the range -12..16. A length of 10 would give a bar of 10 - 12 = -2
    // pixels, and 13 is the first to leave 1; a length of 390 would reach 390 + 16 = 406, past the
    // raster's 400.
    const std::pair<std::string, const char*> tables[] = {
        {"name\tlength\nshort\t10\n", "a bar must be at least 1 pixel long, so the length must be at least 13"},
        {"name\tlength\nlong\t390\n", "wider than the 400-pixel raster"},
        {"name\tanswer\nx\t1\n", "column 'answer' is one a forced-choice data file writes itself"},
    };
    for (const auto& [table, why] : tables) {
        SessionSetup setup = Setup();
        setup.conditionsFile->content = table;
        try {
            Session::Start(setup, {}, At(), "1");
            // ADD_FAILURE lets the remaining tables run, where FAIL would leave the test.
            ADD_FAILURE() << "started: " << why;
        } catch (const TableError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    // Checked once after all the tables, since every setup names this same folder.
    EXPECT_FALSE(fs::exists(folder_ / "data"));
}

TEST(ChoiceOptions, ReadsTheProcedureAndRefusesWhatDoesNotGoTogether) {
    using Args = std::vector<std::string_view>;
    // The range is given in the --name=value form here and as a separate word in the refused cases
    // below.
    const SessionOptions o = ParseSessionOptions(Args{"--conditions", "t.tsv", "--procedure", "forced-choice",
                                                      "--trials", "60", "--range=-20..25", "--seed", "4"});
    EXPECT_EQ(o.procedure.procedure, ProcedureKind::ForcedChoice);
    EXPECT_EQ(o.procedure.trials, 60);
    EXPECT_EQ(o.procedure.range, (DRange{-20, 25}));
    EXPECT_EQ(o.seed, 4u);
    const SessionOptions plain = ParseSessionOptions(Args{"--conditions", "t.tsv"});
    EXPECT_EQ(plain.procedure, ProcedureOptions{});

    // The message shows which check refused the arguments. With adjust, "-5..5" is taken as the
    // value of --range despite its leading dash, and the refusal is about the procedure, not about
    // a missing value.
    const std::pair<Args, const char*> bad[] = {
        {{"--record", "--procedure", "forced-choice"}, "--procedure, --trials and --range need --conditions"},
        {{"--procedure", "forced-choice"}, "--procedure, --trials and --range need --conditions"},
        {{"--resume", "f.csv", "--trials", "3"}, "--resume takes no other option"},
        {{"--conditions", "t", "--trials", "3"}, "--trials and --range need --procedure forced-choice"},
        {{"--conditions", "t", "--procedure", "adjust", "--range", "-5..5"},
         "--trials and --range need --procedure forced-choice"},
        {{"--conditions", "t", "--procedure", "forced-choice", "--repeat", "2"},
         "--repeat, --order and --start are the adjustment procedure's"},
        {{"--conditions", "t", "--procedure", "forced-choice", "--start", "same"},
         "--repeat, --order and --start are the adjustment procedure's"},
        {{"--conditions", "t", "--procedure", "staircase"}, "option '--procedure': 'staircase' is not adjust or forced-choice"},
        {{"--conditions", "t", "--procedure", "forced-choice", "--trials", "0"}, "is not a number of trials per condition"},
        {{"--conditions", "t", "--procedure", "forced-choice", "--range", "5..-5"}, "MIN must be less than MAX"},
        {{"--conditions", "t", "--procedure", "forced-choice", "--range", "-300..300"}, "wider than the raster allows"},
        {{"--conditions", "t", "--procedure"}, "option '--procedure' needs a value"},
    };
    for (const auto& [args, message] : bad) {
        try {
            ParseSessionOptions(args);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ponzo::session
