// One data file, three programs' readings: rows written by the session's writer are
// read back by resume's reader and by ponzo-report's, and each field is the one
// written, however hostile its text or extreme its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "core/portable_names.h"
#include "data/csv.h"
#include "data/record.h"
#include "data/rows.h"
#include "platform/files.h"
#include "report/data_file.h"
#include "report/summary.h"
#include "session/session.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;
using data::EndedBy;
using data::TrialRecord;

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

// The row each hostile case starts from, plain and consistent with itself: the upper line starts
// at 100 and ends at 104 after 4 steps, the lower at 97 after 3. The extras stay empty, so a case
// that names extra columns has to fill them as well.
TrialRecord Plain() {
    TrialRecord r;
    r.participant = "P01";
    r.session = 1;
    r.trial = 1;
    r.repetition = 1;
    r.condition = "A";
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) r.parameters[p] = kParameters[p].defaultText;
    r.upperStart = r.lowerStart = 100;
    r.upperSetting = 104;
    r.lowerSetting = 97;
    r.upperSteps = 4;
    r.lowerSteps = 3;
    r.revealed = true;
    r.durationMs = 5120;
    r.localTime = "2026-12-15T14:00:06.120+09:00";
    return r;
}

// One case: change is applied to the row from Plain(), and extraColumns goes into the header line.
// change must set as many extras as extraColumns has names, since the row's fields are read back
// by their place under the header.
struct Hostile {
    const char* name;
    std::vector<std::string> extraColumns;
    std::function<void(TrialRecord&)> change;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name when a test fails,
// where it would otherwise print the bytes of the struct.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

// Returns a reference, so a case can overwrite the length in place and the tests can read it from
// a row.
std::string& Length(TrialRecord& r) { return r.parameters[static_cast<std::size_t>(Parameter::Length)]; }

const Hostile kHostile[] = {
    {"CommasAndQuotes", {"note, first", "\"quoted\""},
     [](TrialRecord& r) {
         r.participant = "P,01 \"x\"";
         r.condition = "a,b \"c\"";
         r.extras = {"say \"hi\", then go", "\""};
     }},
    {"LineEnds", {"lines"},
     [](TrialRecord& r) {
         r.participant = "two\nlines";
         // Both kinds of line end within one field, the second as its last character: neither may
         // end the row, and neither may be turned into the other.
         r.condition = "cr\r\nlf\n";
         r.extras = {"\r"};
     }},
    {"NonAscii", {"ブロック", "é"},
     [](TrialRecord& r) {
         r.participant = "山田　太郎";
         r.condition = "主観的輪郭 😀";
         r.extras = {"１", "ü,ß"};
     }},
    {"EmptyExtrasAndSpaces", {"a", "b"},
     [](TrialRecord& r) {
         r.condition = " spaced ";
         // An empty field and a single blank have to stay different, which a reader that trims its
         // fields would not manage.
         r.extras = {"", " "};
     }},
    {"Largest", {},
     [](TrialRecord& r) {
         r.session = r.trial = r.repetition = kMaxInt;
         for (std::string& p : r.parameters) p = std::to_string(kMax32);
         // The length parameter is also 2147483647 here, so the error the report works out is 0
         // while both of its terms are at the limit.
         r.upperStart = r.lowerStart = r.upperSetting = r.lowerSetting = kMax32;
         r.upperSteps = r.lowerSteps = kMaxInt;
         // Eighteen nines: far beyond 32 bits, yet within a signed 64-bit integer.
         r.durationMs = 999999999999999999;
     }},
    {"Smallest", {},
     [](TrialRecord& r) {
         r.session = r.trial = r.repetition = kMinInt;
         for (std::string& p : r.parameters) p = std::to_string(kMin32);
         r.upperStart = r.lowerStart = r.upperSetting = kMin32;
         r.lowerSetting = kMax32;  // the largest error: 2^32 - 1
         r.upperSteps = r.lowerSteps = kMinInt;
         r.revealed = false;
         r.durationMs = 0;
     }},
    {"ByHandWithoutAnIntegerLength", {},
     [](TrialRecord& r) {
         r.condition.clear();
         Length(r) = "1,5 \"px\"";
         r.parameters[static_cast<std::size_t>(Parameter::Diameter)] = "$64";  // written as 100
     }},
    {"EndedByBackground", {}, [](TrialRecord& r) { r.endedBy = EndedBy::Background; }},
    {"EndedByKind", {}, [](TrialRecord& r) { r.endedBy = EndedBy::Kind; }},
    {"EndedByClosed", {}, [](TrialRecord& r) { r.endedBy = EndedBy::Closed; }},
};

class RoundTrip : public testing::TestWithParam<Hostile> {};

// Both readers are given the same text, a header and one row written twice. The second copy shows
// that a reader is back in step after a hostile field: a quote or line end misread in the first
// row would spoil the next one too.
TEST_P(RoundTrip, ResumesReaderAndTheReportsReadEveryFieldAsWritten) {
    TrialRecord written = Plain();
    GetParam().change(written);
    const std::string text = data::CsvLine(data::DataColumns(GetParam().extraColumns)) + data::RowLine(written) +
                             data::RowLine(written);
    // What the file holds: the parameters as the painting read them.
    TrialRecord expected = written;
    for (std::string& p : expected.parameters) p = data::ParameterValueText(p);

    data::RowReader rows(data::TextSource(text));
    EXPECT_EQ(rows.ExtraColumns(), GetParam().extraColumns);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(rows.Next());
        EXPECT_EQ(data::ReadRecord(rows), expected);
    }
    EXPECT_FALSE(rows.Next());
    // Both rows end with a complete line, so no line number is reported as cut short.
    EXPECT_EQ(rows.CutShortLine(), 0);

    // Read in small pieces, so fields straddle the reader's buffer.
    std::size_t at = 0;
    // The report's reader takes a function that makes a source, not a source, so it can begin the
    // text again. Each call sets at back to 0, and the sources share that one position, so only
    // the one made last may be read from.
    report::DataFileReader report([&]() -> data::CsvReader::Source {
        at = 0;
        return [&](char* buffer, std::size_t size) {
            // Seven bytes can end inside a quoted field or inside a character: most of the
            // Japanese ones take three bytes in UTF-8, so a piece may hold two and a third of
            // them. At the end of the text n becomes 0, which tells the reader that nothing is
            // left.
            const std::size_t n = std::min({size, std::size_t{7}, text.size() - at});
            text.copy(buffer, n, at);
            at += n;
            return n;
        };
    });
    EXPECT_EQ(report.ExtraColumns(), GetParam().extraColumns);
    report::Trial trial;
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(report.Next(trial));
        EXPECT_EQ(trial.participant, expected.participant);
        EXPECT_EQ(trial.condition, expected.condition);
        for (std::size_t p = 0; p < kFieldParameterCount; ++p) EXPECT_EQ(trial.parameters[p], expected.parameters[p]);
        // Asserted and not merely expected, because the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(trial.extras.size(), expected.extras.size());
        for (std::size_t e = 0; e < expected.extras.size(); ++e) EXPECT_EQ(trial.extras[e], expected.extras[e]);
        EXPECT_EQ(trial.setting, (std::array<std::int64_t, 2>{expected.upperSetting, expected.lowerSetting}));
        // Taken from the text as the file holds it. When it is no integer there is no length to
        // subtract, so only hasLength is compared and the errors are left alone.
        const auto length = TryParseInteger(Length(expected));
        EXPECT_EQ(trial.hasLength, length.has_value());
        if (length) {
            // Widened to 64 bits before subtracting: in the case Smallest the lower error is
            // 2147483647 - (-2147483648) = 4294967295, which overflows 32 bits.
            EXPECT_EQ(trial.error, (std::array<std::int64_t, 2>{std::int64_t{expected.upperSetting} - *length,
                                                                std::int64_t{expected.lowerSetting} - *length}));
        }
        EXPECT_EQ(trial.endedBy, expected.endedBy);
    }
    EXPECT_FALSE(report.Next(trial));
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores. The prefix gives these tests the suite name Rows/RoundTrip, apart from the
// plain RoundTrip tests below.
INSTANTIATE_TEST_SUITE_P(Rows, RoundTrip, testing::ValuesIn(kHostile), [](const auto& test) { return test.param.name; });

using testing_files::ReadFile;

// A whole session with a hostile table and participant, closed mid-trial and
// resumed: the files agree with resume's reading and with the report's.
TEST(RoundTrip, ASessionItsResumeAndTheReportAgree) {
    const testing_files::TempDir temp("ponzo-round-trip");
    const fs::path folder = temp.Path();
    session::SessionSetup setup;
    // Hostile to CSV (a comma, a quote, a blank, Japanese) yet a name every system can
    // hold in a file name: no '"', which Windows refuses.
    setup.participant = "山田, 'T'";
    // The table is separated by tabs, so its commas and quotes are ordinary text here and only
    // become awkward in the CSV. The lengths sit at the edges of the start rule's 10: 2147483637 +
    // 10 is the largest 32-bit integer, and 11 - 10 is 1. The second row leaves its first extra
    // empty.
    setup.conditionsFile = session::ConditionsFile{
        "table.tsv", "name\tlength\tnote, first\t\"quoted\"\na,b\t2147483637\tsay \"hi\", then\t\"\n主観的輪郭\t11\t\t，\n"};
    setup.repetitions = 2;
    setup.order = session::Order::FullRandom;
    setup.seed = 5;
    setup.start = session::StartRule{true, 1, 10};
    setup.folder = folder.string();
    // Two conditions with two repetitions make four planned trials, but there are five endings,
    // because the trial that ended as Closed is run again.
    const EndedBy endings[] = {EndedBy::Background, EndedBy::Closed, EndedBy::Kind, EndedBy::Button, EndedBy::Button};
    std::vector<TrialRecord> given;  // as the window handed them over
    std::string path;
    // Plays the window's part for one trial: it builds the row from the current condition and
    // start offsets, keeps a copy in given and hands the row to the session. Participant, trial
    // number, repetition, condition name and extras are left for the session to fill in. A failed
    // ASSERT leaves only this lambda, not the test.
    auto run = [&](session::Session& s, EndedBy how) {
        TrialRecord r;
        const session::Condition& c = *s.CurrentCondition();
        for (std::size_t p = 0; p < kFieldParameterCount; ++p) r.parameters[p] = kParameters[p].defaultText;
        // Overrides the defaults set just before, so the order of the two loops matters.
        for (const auto& [parameter, value] : c.values) r.parameters[static_cast<std::size_t>(parameter)] = value;
        const std::int32_t length = *TryParseInteger(Length(r));
        r.upperStart = session::StartValue(length, s.Current()->upperOffset);
        r.lowerStart = session::StartValue(length, s.Current()->lowerOffset);
        // A trial ended by Kind carries the extreme settings through the session; the others end
        // where they started.
        r.upperSetting = how == EndedBy::Kind ? kMax32 : r.upperStart;
        r.lowerSetting = how == EndedBy::Kind ? kMin32 : r.lowerStart;
        r.endedBy = how;
        r.localTime = "2026-12-15T14:00:06.120+09:00";
        given.push_back(r);
        ASSERT_TRUE(s.Record(r));
    };
    {
        // The enclosing block destroys this session before Resume opens the same path.
        session::Session s = session::Session::Start(setup, {}, {"2026-12-15T14:00:00.000+09:00", "20261215_140000"},
                                                     "test");
        path = s.File().Path();
        run(s, endings[0]);
        run(s, endings[1]);
    }
    session::Session resumed = session::Session::Resume(path, nullptr);
    for (std::size_t k = 2; k < std::size(endings); ++k) run(resumed, endings[k]);
    ASSERT_TRUE(resumed.Done());

    // Resume's reading: each row is what was given, with who, which trial and which
    // condition filled in by the session.
    // The path is UTF-8 text, which Windows reads only through PathFromUtf8.
    const std::string text = ReadFile(platform::PathFromUtf8(path));
    data::RowReader rows(data::TextSource(text));
    std::vector<TrialRecord> read;
    while (rows.Next()) read.push_back(data::ReadRecord(rows));
    // Keeps given[k] and trials[k] in range in the loop below.
    ASSERT_EQ(read.size(), given.size());
    const std::vector<int> trials{1, 2, 2, 3, 4};  // the closed second trial run again
    for (std::size_t k = 0; k < read.size(); ++k) {
        TrialRecord expected = given[k];
        expected.participant = setup.participant;
        expected.session = 1;
        expected.trial = trials[k];
        // Trials count from 1 and the plan's entries from 0. The entry's condition is an index
        // into the table's rows, from which the name and extras are taken.
        const session::PlannedTrial& plan = resumed.Info().planned[static_cast<std::size_t>(trials[k] - 1)];
        expected.repetition = plan.repetition;
        expected.condition = resumed.Table().rows[plan.condition].name;
        expected.extras = resumed.Table().rows[plan.condition].extras;
        for (std::string& p : expected.parameters) p = data::ParameterValueText(p);
        EXPECT_EQ(read[k], expected) << "row " << k + 1;
    }

    // The report's reading of the same file and its JSON.
    report::Summariser summariser({});
    summariser.AddFile(platform::PathFromUtf8(path));
    const report::Summary summary = summariser.Finish();
    // Of the five rows in the file, the closed one is counted apart and its second run counts as
    // the trial.
    EXPECT_EQ(summary.trials, 4);
    EXPECT_EQ(summary.closed, 1);
    ASSERT_EQ(summary.conditions.size(), 2u);
    for (const report::Condition& c : summary.conditions) {
        EXPECT_EQ(c.tableName, "table.tsv");
        EXPECT_EQ(c.tableSha256, session::Sha256Hex(setup.conditionsFile->content));
        // The order of the summary's conditions is not assumed. A name that is not the first row's
        // is matched with the second row, and the comparison of names below catches one that is
        // neither.
        const session::Condition& row =
            resumed.Table().rows[c.name == resumed.Table().rows[0].name ? 0 : 1];
        EXPECT_EQ(c.name, row.name);
        ASSERT_EQ(c.extras.size(), 2u);
        for (std::size_t e = 0; e < 2; ++e)
            EXPECT_EQ(c.extras[e], std::make_pair(resumed.Table().extraColumns[e], row.extras[e]));
    }
}

// The report's fixture files are ones the session itself would resume: its reader
// takes their JSON (plan, table and SHA-256 included) and every row.
TEST(RoundTrip, TheReportsFixturesAreFilesOfASession) {
    const fs::path two = fs::path(PONZO_REPORT_DATA) / "two";
    // The number expected is of trials that stand, one less than the last one begun in each file:
    // 6 of 7 here, 4 of 5 below.
    EXPECT_EQ(session::CheckSessionFiles((two / "p01_s1_20261215_140000.csv").string()), 6u)
        << "the seventh trial was closed";
    EXPECT_EQ(session::CheckSessionFiles((two / "p02_s1_20261215_151000.csv").string()), 4u)
        << "the fifth trial's line is cut short";
}

// A session started before names had to suit Windows, by participant "CON" with a
// condition "a.", stopped after three of its four trials (tests/data/earlier, written
// by that program): it resumes and ends, and ponzo-report reads it, names and all.
TEST(RoundTrip, ASessionWhoseNamesAreRefusedNowStillResumesAndReports) {
    // Without these two refusals the test would show nothing about names that are no longer
    // allowed.
    ASSERT_NE(ParticipantProblem("CON"), std::nullopt);
    ASSERT_NE(ConditionNameProblem("a."), std::nullopt);
    const testing_files::TempDir temp("ponzo-earlier");
    const fs::path folder = temp.Path();
    // The CSV and its JSON are copied together, under the same base name. The session then records
    // its last trial in the copy and leaves the fixture as it is.
    for (const char* extension : {".csv", ".json"})
        fs::copy_file(fs::path(PONZO_EARLIER_DATA) / (std::string("CON_s1_20261215_140000") + extension),
                      folder / (std::string("CON_s1_20261215_140000") + extension));
    const std::string path = (folder / "CON_s1_20261215_140000.csv").string();
    {
        session::Session s = session::Session::Resume(path, nullptr);
        EXPECT_EQ(s.Info().participant, "CON");
        ASSERT_EQ(s.Recorded(), 3u);
        ASSERT_EQ(s.CurrentCondition()->name, "a.");
        // Plain() brings its own participant and condition, P01 and A. Neither may reach the file,
        // as the summary below expects only CON and the table's names.
        TrialRecord r = Plain();
        for (const auto& [parameter, value] : s.CurrentCondition()->values)
            r.parameters[static_cast<std::size_t>(parameter)] = value;
        r.upperStart = session::StartValue(80, s.Current()->upperOffset);
        r.lowerStart = session::StartValue(80, s.Current()->lowerOffset);
        ASSERT_TRUE(s.Record(r));
        EXPECT_TRUE(s.Done());
    }
    report::Summariser summariser({});
    summariser.AddFile(path);
    const report::Summary summary = summariser.Finish();
    EXPECT_EQ(summary.trials, 4);
    EXPECT_EQ(summary.participants, std::vector<std::string>{"CON"});
    std::vector<std::string> conditions;
    for (const report::Condition& c : summary.conditions) conditions.push_back(c.name);
    // Sorted so that the comparison does not depend on the order in which the summary lists its
    // conditions.
    std::sort(conditions.begin(), conditions.end());
    EXPECT_EQ(conditions, (std::vector<std::string>{"a.", "long"}));
}

}  // namespace
}  // namespace ponzo
