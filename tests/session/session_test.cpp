// A session's files: start, record, the JSON beside the data file, and resume
// (matching, mismatching, a last line cut short); and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/csv.h"
#include "data/rows.h"
#include "session/options.h"
#include "session/session.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo::session {
namespace {

namespace fs = std::filesystem;

using testing_files::ReadFile;

// Runs sessions on real files in a temporary folder: Start makes the data file and its JSON,
// Record adds a row per trial, and Resume reads both files back and goes on only if they agree.
// Between two sessions the tests edit the files as text or as CSV records, then check what Resume
// accepts, repairs or refuses. A session is closed by the end of its block before its files are
// edited or resumed. The last tests need no files: they check participant names and the command
// line.
void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using data::Column;
using Records = std::vector<std::vector<std::string>>;

// The data file's records, the header first.
Records ReadRecords(const std::string& text) {
    // The header comes out as record 0, so record k is the k-th row of the file. The fields are
    // copied, which lets the tests swap and edit them freely.
    data::CsvReader reader(data::TextSource(text));
    Records records;
    while (reader.Next()) records.emplace_back(reader.Fields().begin(), reader.Fields().end());
    return records;
}

// The way back from ReadRecords: the header is written like any other record, so an edited file
// differs only where a test changed it.
std::string WriteRecords(const Records& records) {
    std::string text;
    for (const auto& r : records) text += data::CsvLine(r);
    return text;
}

// Where a column stands in records read by ReadRecords.
std::size_t ColumnAt(const Records& records, Column column) {
    // A column missing from the header gives header.size(), which is past the last field, so the
    // column must be there before the result is used as an index.
    const auto& header = records.at(0);
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), data::NameOf(column)) - header.begin());
}

// The length $78 is hexadecimal, 7 * 16 + 8 = 120, which is why the tests below count on 120 for
// "long". The block column is no parameter: it is carried into the data file as an extra column.
constexpr const char* kTable = "name\tlength\tblock\nshort\t80\t1\nlong\t$78\t2\n";

// GoogleTest builds a new fixture for each test, so each has a folder of its own and the fixed
// file names cannot clash between tests.
class SessionFiles : public ::testing::Test {
protected:

    // Two conditions at two repetitions make 4 planned trials. The seed is fixed, so another
    // session started from this setup has the same plan.
    SessionSetup Setup() const {
        SessionSetup setup;
        setup.participant = "P01";
        setup.session = 3;
        setup.conditionsFile = ConditionsFile{"table.tsv", kTable};
        setup.repetitions = 2;
        setup.order = Order::Random;
        setup.seed = 77;
        setup.start = StartRule{true, 5, 10};
        setup.folder = (folder_ / "data").string();
        return setup;
    }

    // The second text goes into the file name, so the tests know the path beforehand, and two
    // sessions with the same setup and stamp ask for the same name.
    static Stamp At() { return {"2026-12-15T14:03:22.517+09:00", "20261215_140322"}; }

    // Runs trials as the window would: settings at the start values plus steps.
    // A planned trial's row as the window gives it to the session.
    static TrialRecord RowFor(const Session& s, const PlannedTrial& plan) {
        TrialRecord r;
        const Condition& c = s.Table().rows[plan.condition];
        // The defaults go in first and the condition's own values over them; the other way round,
        // the defaults would wipe out the condition.
        for (std::size_t i = 0; i < kFieldParameterCount; ++i) r.parameters[i] = kParameters[i].defaultText;
        for (const auto& [parameter, value] : c.values) r.parameters[static_cast<std::size_t>(parameter)] = value;
        const int length = c.name == "short" ? 80 : 120;
        r.upperStart = StartValue(length, plan.upperOffset);
        r.lowerStart = StartValue(length, plan.lowerOffset);
        // The setting agrees with the steps below: two steps of one pixel up from the start value,
        // while the lower bar stays where it started.
        r.upperSetting = r.upperStart + 2;
        r.lowerSetting = r.lowerStart;
        r.upperSteps = 2;
        r.localTime = "2026-12-15T14:03:30.000+09:00";
        return r;
    }

    // Current is asked again for each trial because Record moves the plan on, except after a
    // closed trial, which stays current. It is dereferenced unchecked, so count must not exceed
    // the trials left. A failed ASSERT leaves only this function, not the test that called it.
    static void RunTrials(Session& s, int count, EndedBy how = EndedBy::Button) {
        for (int k = 0; k < count; ++k) {
            TrialRecord r = RowFor(s, *s.Current());
            r.endedBy = how;
            ASSERT_TRUE(s.Record(r));
        }
    }

    // Must stay above folder_: members are initialised in the order of their declaration, and
    // folder_ takes its path from this one.
    const testing_files::TempDir temp_{"ponzo-session"};
    const fs::path folder_ = temp_.Path();
};

TEST_F(SessionFiles, StartWritesTheHeaderAndAJsonWithEveryKey) {
    Session s = Session::Start(Setup(), ScreenInfo{1920, 1080, 2, 527, 296}, At(), "9.9.9");
    const fs::path csv = folder_ / "data" / "P01_s3_20261215_140322.csv";
    EXPECT_EQ(fs::path(s.File().Path()), csv);  // by its parts: Windows takes '/' and '\\' alike
    const auto header = ReadRecords(ReadFile(csv)).at(0);
    // The header is the standard columns plus the table's extra column, block.
    EXPECT_EQ(header, data::DataColumns({"block"}));

    // Read by a JSON library of its own, not the session file's reader.
    const auto json = nlohmann::json::parse(ReadFile(s.JsonPath()));
    EXPECT_EQ(json["format"], "ponzo-session");
    EXPECT_EQ(json["format_version"], 2);
    EXPECT_EQ(json["program_version"], "9.9.9");
    EXPECT_EQ(json["mode"], "conditions");
    EXPECT_EQ(json["participant"], "P01");
    EXPECT_EQ(json["session"], 3);
    EXPECT_EQ(json["order"], "random");
    EXPECT_EQ(json["seed"], 77);
    EXPECT_EQ(json["repetitions"], 2);
    EXPECT_EQ(json["start_rule"], "balanced:5..10");
    const auto& file = json["conditions_file"];
    EXPECT_EQ(file["content"], kTable);
    EXPECT_EQ(file["sha256"], Sha256Hex(kTable));
    // The check above uses the same function on both sides and would pass even if its digests were
    // wrong. The well-known digest of "abc" tests the function itself.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(json["columns"].get<std::vector<std::string>>(), header);
    const auto& planned = json["planned_trials"];
    ASSERT_EQ(planned.size(), 4u);
    // The plan in the file must be the one the session runs, since Resume compares the rows with
    // it.
    EXPECT_EQ(planned[0]["upper_start_offset"], s.Info().planned[0].upperOffset);
    const auto& screen = json["screen"];
    EXPECT_EQ(screen["width_px"], 1920);
    // The pitch is derived from the width alone: 527 mm over 1920 pixels, about 0.274 mm.
    EXPECT_DOUBLE_EQ(screen["pixel_pitch_mm"].get<double>(), 527.0 / 1920);
}

TEST_F(SessionFiles, AStartRuleThatWouldStartABarBelowOnePixelMakesNothing) {
    SessionSetup setup = Setup();
    // With the largest offset the bar would start at 80 - 80 = 0 pixels.
    setup.start = StartRule{true, 10, 80};  // the condition "short" is 80 long
    EXPECT_THROW(Session::Start(setup, {}, At(), "test"), TableError);
    // The refusal comes before anything is created, so not even the data folder is left behind.
    EXPECT_FALSE(fs::exists(setup.folder));
}

TEST_F(SessionFiles, ANewSessionNeverTakesAnExistingName) {
    // Stays open while the second start asks for the same name.
    Session first = Session::Start(Setup(), {}, At(), "1");
    EXPECT_THROW(Session::Start(Setup(), {}, At(), "1"), FileError);
}

TEST_F(SessionFiles, ResumeContinuesAtTheFirstTrialNotInTheFile) {
    std::string path;
    {
        Session s = Session::Start(Setup(), {}, At(), "1");
        RunTrials(s, 2);
        path = s.File().Path();
    }
    std::string note;
    Session resumed = Session::Resume(path, &note);
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(resumed.Recorded(), 2u);
    EXPECT_EQ(resumed.TrialNumber(), 3);
    // The plan is taken from a second session with the same setup and seed. Its stamp differs
    // because the first name is taken, and index 2 is the third trial.
    EXPECT_EQ(resumed.Current()->condition, Session::Start(Setup(), {}, {"x", "other"}, "1").Info().planned[2].condition);
    RunTrials(resumed, 2);
    EXPECT_TRUE(resumed.Done());
    const auto rows = ReadRecords(ReadFile(path));
    // The header and 4 trials, numbered on without a gap across the two sessions.
    ASSERT_EQ(rows.size(), 5u);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(rows[k][ColumnAt(rows, Column::Trial)], std::to_string(k));
    EXPECT_THROW(Session::Resume(path, &note), ResumeError) << "a complete session";
}

TEST_F(SessionFiles, ResumeDropsALastLineCutShortAndSaysSo) {
    std::string path;
    {
        Session s = Session::Start(Setup(), {}, At(), "1");
        RunTrials(s, 1);
        path = s.File().Path();
    }
    const std::string whole = ReadFile(path);
    // The added row breaks off inside a field and has no line end, as when a write stops midway.
    Spit(path, whole + "P01,3,2,1,lo");
    std::string note;
    Session resumed = Session::Resume(path, &note);
    EXPECT_NE(note.find("cut short"), std::string::npos);
    // Resume takes the broken row out of the file itself, so the next row starts on a line of its
    // own.
    EXPECT_EQ(ReadFile(path), whole);
    EXPECT_EQ(resumed.TrialNumber(), 2);
}

// A trial ended by closing the window is no measurement: resume runs its planned
// trial again, with its planned start values, until it has a row not "closed".
TEST_F(SessionFiles, AClosedTrialIsRunAgainSoEachConditionKeepsItsBalance) {
    SessionSetup setup = Setup();
    setup.repetitions = 4;  // 8 trials: each condition starts each bar longer twice and shorter twice
    std::string path;
    {
        Session s = Session::Start(setup, {}, At(), "1");
        RunTrials(s, 2);
        RunTrials(s, 1, EndedBy::Closed);
        // Three rows are in the file but only two count: the closed trial 3 is still to be done.
        EXPECT_EQ(s.Recorded(), 2u);
        path = s.File().Path();
    }
    // The first pass closes trial 3 a second time. The second pass completes trials 3, 4 and 5 and
    // closes trial 6, so a resume is tried both with and without progress before the close.
    for (const int closeAfter : {0, 3}) {
        Session resumed = Session::Resume(path, nullptr);
        EXPECT_EQ(resumed.Recorded(), 2u);
        EXPECT_EQ(resumed.TrialNumber(), 3) << "the closed trial again";
        // Compares addresses: the current trial is the planned entry itself, with its planned
        // offsets, not a new draw.
        EXPECT_EQ(resumed.Current(), &resumed.Info().planned[2]);
        RunTrials(resumed, closeAfter);
        RunTrials(resumed, 1, EndedBy::Closed);
        if (closeAfter == 0) continue;
        EXPECT_EQ(resumed.TrialNumber(), 6);
    }
    Session last = Session::Resume(path, nullptr);
    EXPECT_EQ(last.TrialNumber(), 6);
    RunTrials(last, 3);
    EXPECT_TRUE(last.Done());
    // Counts the 8 completed trials, although the file holds 11 rows with the 3 closed ones.
    EXPECT_EQ(CheckSessionFiles(path), 8u);
    EXPECT_THROW(Session::Resume(path, nullptr), ResumeError) << "a complete session";

    // Every planned trial once not closed, at its planned start values; the closed
    // rows stay in the file as they were written.
    const std::string text = ReadFile(path);
    data::RowReader reader(data::TextSource(text));
    const SessionInfo& info = last.Info();
    std::vector<int> completed(info.planned.size()), closed(info.planned.size());
    std::map<std::string, std::array<int, 2>> longer;  // per condition, per bar
    while (reader.Next()) {
        const TrialRecord row = data::ReadRecord(reader);
        // Trials are numbered from 1 and the plan is indexed from 0. The call to at() throws if a
        // row names a trial outside the plan, instead of reading past its end.
        const PlannedTrial& plan = info.planned.at(static_cast<std::size_t>(row.trial - 1));
        const int length = row.condition == "short" ? 80 : 120;
        EXPECT_EQ(row.condition, info.conditionNames[plan.condition]);
        EXPECT_EQ(row.upperStart, StartValue(length, plan.upperOffset));
        EXPECT_EQ(row.lowerStart, StartValue(length, plan.lowerOffset));
        if (row.endedBy == EndedBy::Closed) {
            ++closed[static_cast<std::size_t>(row.trial - 1)];
            continue;
        }
        ++completed[static_cast<std::size_t>(row.trial - 1)];
        // The comparison adds 1 when the bar started longer than its standard length; a new map
        // entry starts at zero for both bars.
        longer[row.condition][0] += row.upperStart > length;
        longer[row.condition][1] += row.lowerStart > length;
    }
    EXPECT_EQ(completed, std::vector<int>(8, 1));
    // Trial 3 was closed in the first session and again in the first pass, trial 6 once in the
    // second pass.
    EXPECT_EQ(closed, (std::vector<int>{0, 0, 2, 0, 0, 1, 0, 0}));
    // Each condition has 4 completed trials, so 2 longer starts for a bar leave 2 shorter ones:
    // the closed rows have not upset the balance.
    for (const auto& [condition, bars] : longer) EXPECT_EQ(bars, (std::array<int, 2>{2, 2})) << condition;
}

// Files of the first version went on with the next trial after a closed one: they
// resume all the same, the closed trial left unmeasured.
TEST_F(SessionFiles, AFileOfTheFirstVersionWithAClosedTrialMidwayResumes) {
    std::string path, json;
    {
        Session s = Session::Start(Setup(), {}, At(), "1");
        RunTrials(s, 1, EndedBy::Closed);
        // Trial 2 as the earlier program wrote it, the closed one counted as done.
        TrialRecord second = RowFor(s, s.Info().planned[1]);
        // These fields are filled by hand because the row goes round the session.
        second.participant = "P01";
        second.session = 3;
        second.trial = 2;
        second.repetition = s.Info().planned[1].repetition;
        second.condition = s.Table().rows[s.Info().planned[1].condition].name;
        second.extras = s.Table().rows[s.Info().planned[1].condition].extras;
        path = s.File().Path();
        json = s.JsonPath();
        // Written straight to the file: Record would take the next row as trial 1 again, since a
        // closed trial stays current.
        std::ofstream(path, std::ios::app | std::ios::binary) << data::RowLine(second);
    }
    std::string jsonText = ReadFile(json);
    const std::string version = "\"format_version\": ";
    const auto at = jsonText.find(version + "2");
    ASSERT_NE(at, std::string::npos);
    // The length is one more than the key's, so that the digit 2 is replaced along with it.
    jsonText.replace(at, version.size() + 1, version + "1");
    Spit(json, jsonText);

    Session resumed = Session::Resume(path, nullptr);
    // Under format version 1 the closed row counts as done, so the next trial is 3; under version
    // 2 it would be trial 1 again.
    EXPECT_EQ(resumed.Recorded(), 2u);
    EXPECT_EQ(resumed.TrialNumber(), 3);
}

// One way of spoiling a session's files. The change gets the text of both and edits either in
// memory; the test then writes both back.
struct Tamper {
    const char* label;
    std::function<void(std::string& csv, std::string& json)> change;
    const char* why;  // part of the message
};

// Joins the file fixture with a Tamper as the parameter, so each case runs as a test of its own on
// newly made files.
class ResumeRefuses : public SessionFiles, public ::testing::WithParamInterface<Tamper> {};

TEST_P(ResumeRefuses, AFileThatDoesNotMatchItsJson) {
    std::string path, json;
    {
        Session s = Session::Start(Setup(), {}, At(), "1");
        RunTrials(s, 2);
        path = s.File().Path();
        json = s.JsonPath();
    }
    std::string csvText = ReadFile(path), jsonText = ReadFile(json);
    GetParam().change(csvText, jsonText);
    Spit(path, csvText);
    Spit(json, jsonText);
    try {
        Session::Resume(path, nullptr);
        FAIL() << "resumed";
    } catch (const ResumeError& e) {
        // Only a part of the message is compared, enough to tell which check refused the file.
        EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
    }
}

// Changes the first occurrence only. A text that is not found fails the test, so a case cannot go
// on with files it never changed.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. In the JSON text the table's tab is the two characters \t, hence the doubled
// backslash in the search text.
INSTANTIATE_TEST_SUITE_P(
    Tampered, ResumeRefuses,
    ::testing::Values(
        Tamper{"AnotherOrder", [](std::string&, std::string& j) { Replace(j, "\"random\"", "\"sequential\""); },
               "planned trials"},
        Tamper{"AnotherSeed", [](std::string&, std::string& j) { Replace(j, "\"seed\": 77", "\"seed\": 78"); },
               "planned trials"},
        Tamper{"ChangedConditions", [](std::string&, std::string& j) { Replace(j, "short\\t80", "short\\t81"); },
               "SHA-256"},
        Tamper{"RowsSwapped",
               [](std::string& c, std::string&) {
                   auto rows = ReadRecords(c);
                   // Record 0 is the header, so this swaps trials 1 and 2. Each row stays whole,
                   // and only the order is wrong.
                   std::swap(rows[1], rows[2]);
                   c = WriteRecords(rows);
               },
               "not in its place"},
        Tamper{"AnotherCondition",
               [](std::string& c, std::string&) {
                   auto rows = ReadRecords(c);
                   std::string& condition = rows[1][ColumnAt(rows, Column::Condition)];
                   // Swaps one valid name for the other, so the refusal must come from the plan
                   // and not from an unknown condition.
                   condition = condition == "short" ? "long" : "short";
                   c = WriteRecords(rows);
               },
               "should be condition"},
        Tamper{"AnotherStart",
               [](std::string& c, std::string&) {
                   auto rows = ReadRecords(c);
                   // A start of 1 can never be planned here: with offsets of 5 to 10, the bars
                   // start within 70 to 90 or 110 to 130.
                   rows[2][ColumnAt(rows, Column::UpperStart)] = "1";
                   c = WriteRecords(rows);
               },
               "started its bars"},
        Tamper{"AnotherHeader", [](std::string& c, std::string&) { Replace(c, "participant", "person"); }, "header"},
        Tamper{"NoJson", [](std::string&, std::string& j) { j = "{"; }, "no session file"}),
    [](const auto& param) { return std::string(param.param.label); });

// Text that is not UTF-8 would reach the JSON as U+FFFD and no longer match the
// data file's; a blank at either end is invisible in a file name.
TEST(ParticipantProblem, RefusesTextNotUtf8AndBlanksAtEitherEnd) {
    // Blanks inside a name are allowed, the wide U+3000 among them; only the two ends are checked.
    for (const char* good : {"P01", "山田", "P 01", "a\u3000b"}) EXPECT_EQ(ParticipantProblem(good), std::nullopt) << good;
    // The bytes fail in different ways: \xFC cannot occur in UTF-8, \xE5\xB1 lacks its third byte,
    // and \xED\xA0\x80 encodes a surrogate, which UTF-8 forbids. The blanks after them are valid
    // UTF-8 and so reach the second check.
    const std::pair<const char*, const char*> bad[] = {
        {"M\xFCller", "the participant is not UTF-8 text"},
        {"\xE5\xB1", "the participant is not UTF-8 text"},  // cut inside a character
        {"P01\xED\xA0\x80", "the participant is not UTF-8 text"},
        {"P01\u3000", "the participant 'P01\u3000' starts or ends with a blank"},
        {"\u3000P01", "the participant '\u3000P01' starts or ends with a blank"},
        {"\u00A0P01", "the participant '\u00A0P01' starts or ends with a blank"},
        {"P01 ", "the participant 'P01 ' starts or ends with a blank"},
    };
    for (const auto& [participant, message] : bad) EXPECT_EQ(ParticipantProblem(participant), message) << participant;
}

TEST(SessionOptions, ReadsASessionAndRefusesWhatDoesNotGoTogether) {
    using Args = std::vector<std::string_view>;
    // Mixes both ways of giving a value, after '=' and as the next argument. The seed is 2^53 - 1,
    // the largest accepted; the list below refuses the next number, 2^53.
    const Args good{"--conditions", "t.tsv", "--participant=P01", "--session", "2", "--repeat", "3",
                    "--order",      "full-random", "--seed", "9007199254740991", "--start", "balanced:5..20"};
    const SessionOptions o = ParseSessionOptions(good);
    EXPECT_EQ(o.conditions, "t.tsv");
    EXPECT_EQ(o.participant, "P01");
    EXPECT_EQ(o.session, 2);
    EXPECT_EQ(o.repetitions, 3);
    EXPECT_EQ(o.order, Order::FullRandom);
    EXPECT_EQ(o.seed, kMaxSeed);
    EXPECT_EQ(o.start, (StartRule{true, 5, 20}));
    // An empty command line is no error; Any tells the caller that no session option was given.
    EXPECT_FALSE(ParseSessionOptions(Args{}).Any());

    // The first four break rules between options whose values are fine on their own; the others
    // are refused for a single value, a missing value or an unknown argument.
    const std::pair<Args, const char*> bad[] = {
        {{"--conditions", "t", "--record"}, "--conditions and --record cannot be used together"},
        {{"--record", "--seed", "1"}, "--repeat, --order, --seed and --start need --conditions"},
        {{"--participant", "P"}, "--participant, --session and --data need --conditions or --record"},
        {{"--resume", "f.csv", "--participant", "P"}, "--resume takes no other option"},
        {{"--record", "--participant", "../x"}, "the participant '../x' starts with '.'"},
        {{"--record", "--participant", "a/b"}, "the participant 'a/b' contains '/', which a file name cannot hold"},
        {{"--conditions", "t", "--seed", "9007199254740992"}, "option '--seed': '9007199254740992' is not a seed"},
        {{"--conditions", "t", "--order", "shuffled"}, "is not sequential, random or full-random"},
        {{"--conditions", "t", "--repeat", "0"}, "is not a number of repetitions"},
        {{"--conditions"}, "option '--conditions' needs a value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"stray"}, "unexpected argument 'stray'"},
    };
    for (const auto& [args, message] : bad) {
        try {
            ParseSessionOptions(args);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& e) {
            // Some of the texts are only the end of a message, so they are searched for and not
            // compared whole.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ponzo::session
