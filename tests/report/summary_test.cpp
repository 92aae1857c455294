// The statistics against figures worked out by hand for the fixture in data/two:
// two participants, conditions A (length 100) and 実線 (length 80), one trial ended
// by closing the window and one last line cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixture.h"
#include "report/summary.h"
#include "report/table.h"
#include "temp_folder.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Feeds recorded CSV files to a Summariser, closes it with Finish and checks the Summary that
// comes back, row by row and as formatted text. Tests on the two fixture files go through
// SummariseTwo and pick rows with Find; the others write small files of their own, and any session
// JSON has to be on disk before its CSV is handed over. The quantile, angle, spread and name-order
// helpers are also checked directly, without files. Expected figures are tied to the fixture data,
// so editing a row there changes several tests at once.
const fs::path kTwo = fs::path(PONZO_REPORT_DATA) / "two";
const fs::path kP01 = kTwo / "p01_s1_20261215_140000.csv";
const fs::path kP02 = kTwo / "p02_s1_20261215_151000.csv";

// The result refers into s.rows, so the Summary must be a named object that outlives it, not a
// temporary. A pooled row has an empty participant, so passing "" selects it. A missing row
// throws, which ends that test as a failure instead of returning something to compare.
const SummaryRow& Find(const Summary& s, const std::string& participant, const std::string& condition, Bar bar) {
    for (const SummaryRow& row : s.rows)
        if (row.participant == participant && s.conditions[row.condition].label == condition && row.bar == bar)
            return row;
    throw std::runtime_error("no row " + participant + " " + condition);
}

// The standard error is derived here from sd and n, so callers give only the spread: sd 2 over 3
// values expects 1.1547. The limits have a looser tolerance because callers build them from t
// values typed to six decimals.
void ExpectStats(const Stats& s, long n, double mean, double sd, double low, double high) {
    EXPECT_EQ(s.n, n);
    EXPECT_NEAR(s.mean, mean, 1e-9);
    EXPECT_NEAR(s.sd, sd, 1e-6);
    EXPECT_NEAR(s.se, sd / std::sqrt(static_cast<double>(n)), 1e-6);
    EXPECT_NEAR(s.low, low, 1e-4);
    EXPECT_NEAR(s.high, high, 1e-4);
}

Summary SummariseTwo(UnitOptions units = {}) {
    Summariser summariser(units);
    summariser.AddFile(kP01);
    summariser.AddFile(kP02);
    return summariser.Finish();
}

TEST(Summary, PerParticipantFiguresWorkedOutByHand) {
    const Summary s = SummariseTwo();
    // p01, A upper: errors 4, 6, 8 (the closed trial's 50 left out); t(2) = 4.302653.
    const SummaryRow& a = Find(s, "p01", "A", Bar::Upper);
    // The closed trial is counted apart and is not among the 3.
    EXPECT_EQ(a.trials, 3);
    EXPECT_EQ(a.closed, 1);
    // Settings 104, 106 and 108 on a length of 100; the closed trial's 150 would pull this mean up
    // to 117.
    EXPECT_NEAR(a.measures.setting.mean, 106, 1e-9);
    ExpectStats(a.measures.error, 3, 6, 2, 6 - 4.302653 * 2 / std::sqrt(3), 6 + 4.302653 * 2 / std::sqrt(3));
    // On a length of 100 pixels one pixel is one percent, so these figures equal the pixel ones;
    // the 80-pixel condition below tells the two measures apart.
    ExpectStats(a.measures.percent, 3, 6, 2, 6 - 4.302653 * 2 / std::sqrt(3), 6 + 4.302653 * 2 / std::sqrt(3));
    // p01, A lower: -3, -2, 2: SD sqrt(7).
    ExpectStats(Find(s, "p01", "A", Bar::Lower).measures.error, 3, -1, std::sqrt(7.0),
                -1 - 4.302653 * std::sqrt(7.0 / 3), -1 + 4.302653 * std::sqrt(7.0 / 3));
    // p01, 実線 upper: 0, 4, 2 of 80 pixels: 2.5% on average.
    const SummaryRow& solid = Find(s, "p01", "実線", Bar::Upper);
    EXPECT_NEAR(solid.measures.error.mean, 2, 1e-9);
    EXPECT_NEAR(solid.measures.percent.mean, 2.5, 1e-9);
    // p02, A upper: 2, 4 (its cut-short third trial dropped); t(1) = 12.706205.
    ExpectStats(Find(s, "p02", "A", Bar::Upper).measures.error, 2, 3, std::sqrt(2.0), 3 - 12.706205, 3 + 12.706205);
    // Two equal settings: no spread, an interval of width zero.
    ExpectStats(Find(s, "p02", "A", Bar::Lower).measures.error, 2, 0, 0, 0, 0);
}

TEST(Summary, PooledIsTheMeanOfParticipantMeansWithItsBetweenParticipantInterval) {
    const Summary s = SummariseTwo();
    // A upper: participant means 6 and 3; SD 2.1213, SE 1.5, t(1) = 12.706205.
    const SummaryRow& a = Find(s, "", "A", Bar::Upper);
    EXPECT_TRUE(a.pooled);
    // Trials are summed over participants, 3 + 2, while n in the statistics below is 2, the number
    // of participant means.
    EXPECT_EQ(a.trials, 5);
    // Each participant weighs the same whatever their trial count: (6 + 3) / 2 = 4.5, where
    // averaging the five trials directly would give 4.8.
    ExpectStats(a.measures.error, 2, 4.5, std::sqrt(4.5), 4.5 - 12.706205 * 1.5, 4.5 + 12.706205 * 1.5);
    EXPECT_NEAR(a.measures.setting.mean, 104.5, 1e-9);
    // 実線 lower: means -2 and -3, in percent of 80: -2.5 and -3.75.
    const SummaryRow& solid = Find(s, "", "実線", Bar::Lower);
    ExpectStats(solid.measures.error, 2, -2.5, std::sqrt(0.5), -2.5 - 12.706205 * 0.5, -2.5 + 12.706205 * 0.5);
    EXPECT_NEAR(solid.measures.percent.mean, -3.125, 1e-9);
    // The order: by condition, each bar, participants then the pooled row.
    ASSERT_EQ(s.rows.size(), 12u);
    EXPECT_EQ(s.rows[0].participant, "p01");
    EXPECT_EQ(s.rows[1].participant, "p02");
    EXPECT_TRUE(s.rows[2].pooled);
    EXPECT_EQ(s.conditions[s.rows[6].condition].label, "実線");
}

TEST(Summary, CountsWhatWasLeftOut) {
    const Summary s = SummariseTwo();
    EXPECT_EQ(s.files, 2);
    // A trial sets both bars but counts once here, so adding up the per-bar rows would give twice
    // this number.
    EXPECT_EQ(s.trials, 10);
    EXPECT_EQ(s.closed, 1);
    ASSERT_EQ(s.cutShort.size(), 1u);
    EXPECT_EQ(s.cutShort[0], kP02.string() + ":6");
    const std::string preamble = FormatPreamble(s);
    EXPECT_NE(preamble.find("1 trial ended by closing the window left out"), std::string::npos) << preamble;
    EXPECT_NE(preamble.find(kP02.string() + ":6: last line cut short"), std::string::npos) << preamble;
}

TEST(Summary, MillimetresFromTheSessionsPitchAndDegreesFromTheDistance) {
    // With no pitch given, the one recorded with the sessions is used; 57 cm is the 570 mm of the
    // angles below.
    const Summary s = SummariseTwo({.pixelPitchMm = std::nullopt, .distanceCm = 57});
    EXPECT_TRUE(s.hasMm);
    EXPECT_TRUE(s.hasDeg);
    EXPECT_NE(s.pitchSource.find("0.25 mm, from the sessions' JSON files"), std::string::npos) << s.pitchSource;
    const Measures& a = Find(s, "p01", "A", Bar::Upper).measures;
    // 4, 6 and 8 px of 0.25 mm: 1, 1.5 and 2 mm, seen from 570 mm.
    EXPECT_NEAR(a.mm.mean, 1.5, 1e-12);
    EXPECT_NEAR(a.mm.sd, 0.5, 1e-12);
    // Each trial is turned into an angle first and the angles are then averaged. The angle of the
    // mean 1.5 mm differs by about 2e-8 degrees, which this tolerance is tight enough to notice.
    EXPECT_NEAR(a.deg.mean, (0.10051888564 + 0.15077828013 + 0.20103761660) / 3, 1e-9);
    EXPECT_NEAR(Find(s, "", "A", Bar::Upper).measures.mm.mean, 4.5 * 0.25, 1e-12);
}

TEST(Summary, PixelPitchOptionOverridesTheSessionsAndWithoutOneThereAreNoMillimetres) {
    const Summary given = SummariseTwo({.pixelPitchMm = 0.5, .distanceCm = std::nullopt});
    // 6 px x 0.5 mm = 3 mm; the sessions' own 0.25 mm would give 1.5.
    EXPECT_NEAR(Find(given, "p01", "A", Bar::Upper).measures.mm.mean, 3.0, 1e-12);
    EXPECT_FALSE(given.hasDeg);
    EXPECT_NE(given.pitchSource.find("from --pixel-pitch"), std::string::npos);

    // A session whose system reported no pitch, and one without its JSON file.
    const ponzo::testing_files::TempDir temp("ponzo-report-pitch");
    const fs::path dir = temp.FsPath();
    WriteText(dir / "a_s1_20261215_100000.csv", kHeader + Row("a", "X", "100", 104, 96));
    WriteSessionJson(dir / "a_s1_20261215_100000.csv", "", 0);
    WriteText(dir / "b_s1_20261215_100000.csv", kHeader + Row("b", "X", "100", 104, 96));
    Summariser summariser({});
    summariser.AddFile(dir / "a_s1_20261215_100000.csv");
    summariser.AddFile(dir / "b_s1_20261215_100000.csv");
    const Summary none = summariser.Finish();
    EXPECT_FALSE(none.hasMm);
    // A measure that can't be computed is NaN, not zero, so it cannot be mistaken for a perfect
    // setting.
    EXPECT_TRUE(std::isnan(Find(none, "a", "X", Bar::Upper).measures.mm.mean));
    EXPECT_NE(none.pitchSource.find("--pixel-pitch MM"), std::string::npos) << none.pitchSource;
}

TEST(Statistics, TQuantilesAgreeWithPublishedTables) {
    // The first column is degrees of freedom, one less than the number of values: 3 trials use 2
    // and two participant means use 1. The 0.975 quantile leaves 2.5% in each tail, giving a 95%
    // interval.
    const std::pair<long, double> table[] = {{1, 12.7062047}, {2, 4.3026527}, {5, 2.5705818}, {30, 2.0422725},
                                             {1000, 1.9623391}};
    for (const auto& [df, t] : table) EXPECT_NEAR(TQuantile975(df), t, 1e-6) << df;
}

TEST(Statistics, VisualAngleIsTheFullArcTangentNotTheSmallAngleShortcut) {
    struct Case {
        double size, distance, degrees;
    };
    // Size and distance share a unit, and the angle is 2 atan(size / (2 distance)). For 100 at 100
    // that is 53.13 degrees, where size / distance in radians would give 57.30. A negative size,
    // as from a bar set too short, keeps its sign.
    const Case cases[] = {{10, 573, 0.9999009660}, {1, 570, 0.1005188856}, {100, 100, 53.1301023542},
                          {200, 100, 90.0}, {-3, 600, -0.2864783007}};
    for (const Case& c : cases) EXPECT_NEAR(VisualAngleDeg(c.size, c.distance), c.degrees, 1e-9) << c.size;
}

TEST(Statistics, OneValueHasAMeanButNoSpread) {
    Accumulator one;
    one.Add(7);
    const Stats s = Describe(one);
    EXPECT_EQ(s.mean, 7);
    // The sample SD divides by n - 1, which is 0 for one value, so the spread and both limits are
    // undefined.
    EXPECT_TRUE(std::isnan(s.sd) && std::isnan(s.low) && std::isnan(s.high));
    EXPECT_TRUE(std::isnan(Describe(Accumulator()).mean));
}

class TempFolder : public testing::Test {
protected:
    // The participant's name makes the file name, so a second call with the same name in one test
    // leads to the same path.
    fs::path File(const std::string& participant, const std::string& text) {
        const fs::path path = dir_ / (participant + "_s1_20261215_100000.csv");
        WriteText(path, text);
        return path;
    }
    // Must stay declared before dir_: members are initialised in declaration order, and dir_ is
    // read from this one.
    const ponzo::testing_files::TempDir temp_{"ponzo-report"};
    const fs::path dir_ = temp_.FsPath();
};

using Conditions = TempFolder;

TEST_F(Conditions, SameNameFromAnotherTableIsRefused) {
    const fs::path a = File("a", kHeader + Row("a", "X", "100", 104, 96));
    const fs::path b = File("b", kHeader + Row("b", "Y", "100", 104, 96) + Row("b", "X", "100", 104, 96));
    WriteSessionJson(a, std::string(64, 'a'), 0.25);
    WriteSessionJson(b, std::string(64, 'b'), 0.25);
    Summariser summariser({});
    summariser.TakeFile(a);
    try {
        summariser.TakeFile(b);
        FAIL() << "mixed";
    } catch (const InputError& e) {
        EXPECT_EQ(e.Line(), 3);  // condition Y alone was new
        EXPECT_NE(std::string(e.what()).find("condition 'X' comes from another conditions table"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(a.string() + ":2"), std::string::npos) << e.what();
    }
    // Refused whole: the summary is the first file's alone.
    const Summary summary = summariser.Finish();
    EXPECT_EQ(summary.files, 1);
    EXPECT_EQ(summary.trials, 1);
    // Y was read before the clash on X, yet must leave no trace.
    EXPECT_EQ(summary.conditions.size(), 1u);
}

TEST_F(Conditions, SameNameWithOtherParametersIsRefusedEvenWithoutJson) {
    const fs::path a = File("a", kHeader + Row("a", "X", "100", 104, 96));
    // The errors are +4 and -4 as in the first file; only the length differs, so the refusal has
    // to come from comparing parameters.
    const fs::path b = File("b", kHeader + Row("b", "X", "120", 124, 116));
    Summariser summariser({});
    summariser.TakeFile(a);
    try {
        summariser.TakeFile(b);
        FAIL() << "mixed";
    } catch (const InputError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_NE(std::string(e.what()).find("another length (120 here, 100)"), std::string::npos) << e.what();
    }
    // Refused whole: the summary is the first file's alone.
    const Summary summary = summariser.Finish();
    EXPECT_EQ(summary.files, 1);
    EXPECT_EQ(summary.trials, 1);
    EXPECT_EQ(summary.conditions.size(), 1u);
}

TEST_F(Conditions, TrialsRecordedByHandAreGroupedByTheirParameters) {
    // No table: the condition is empty and the fields hold what was typed.
    const fs::path a = File("a", kHeader + Row("a", "", "100", 110, 100) + Row("a", "", "100", 106, 100) +
                                     Row("a", "", "100", 104, 98, "button", "1") + Row("a", "", "abc", 90, 90) +
                                     Row("a", "", "100", 150, 150, "closed"));
    Summariser summariser({});
    summariser.AddFile(a);
    const Summary s = summariser.Finish();
    ASSERT_EQ(s.conditions.size(), 2u);  // kind 0 and kind 1; the length "abc" has no error
    const std::string kind0 = "by hand: length 100, rows 170/250, kind 0, diameter 100, grey 0/255";
    EXPECT_EQ(s.conditions[0].label, kind0);
    // (10 + 6) / 2 = 8; the closed trial's 50 would make it 22.
    EXPECT_EQ(Find(s, "a", kind0, Bar::Upper).measures.error.mean, 8);
    EXPECT_EQ(Find(s, "a", kind0, Bar::Upper).closed, 1);
    EXPECT_EQ(s.withoutLength, 1);
    // Two of kind 0 and one of kind 1; the closed trial and the one with length "abc" are counted
    // separately.
    EXPECT_EQ(s.trials, 3);
}

TEST(Names, NaturalOrderComparesNumbersAsNumbers) {
    // Plain string order would put "a20" before "a3" and "c10" before "c2".
    std::vector<std::string> names{"c10", "c2", "b", "c1", "a20", "a3"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"a3", "a20", "b", "c1", "c2", "c10"}));
}

}  // namespace
}  // namespace ponzo::report
