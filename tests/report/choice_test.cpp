// Forced-choice files in the report: read from a session's file and from jsPsych's
// data, every track fitted, the PSE in each unit beside the adjustment's error, bad
// files and tracks named while the rest is summarised.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "choice_fixture.h"
#include "forced_choice/portable_math.h"
#include "core/command_line.h"
#include "data/csv.h"
#include "report/options.h"
#include "report/summary.h"
#include "report/plot_svg.h"
#include "report/table.h"
#include "temp_folder.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using ponzo::testing_files::TempDir;

const std::vector<ChoiceCondition> kTwo{{"c1", 100, {4, 3, 0.02}, {-3, 2, 0.0}}, {"c2", 80, {8, 5, 0.05}, {0, 1.5, 0}}};

fs::path At(const TempDir& dir, const std::string& name) { return dir.FsPath() / name; }

Summary Summarise(const std::vector<fs::path>& files, UnitOptions units = {}) {
    Summariser summariser(units);
    for (const fs::path& file : files) summariser.TakeFile(file);
    return summariser.Finish();
}

const ChoiceRow& Track(const Summary& s, const std::string& participant, const std::string& condition, Bar bar) {
    for (const ChoiceRow& row : s.choiceRows)
        if (row.participant == participant && s.conditions[row.condition].label == condition && row.bar == bar)
            return row;
    throw std::runtime_error("no track " + participant + " " + condition);
}

// summary.csv's line of a participant, condition and bar, as its fields by column name.
std::map<std::string, std::string> CsvLineOf(const std::string& csv, const std::string& participant,
                                             const std::string& condition, const std::string& bar) {
    data::CsvReader reader(data::TextSource(csv));
    reader.Next();
    const std::vector<std::string> header(reader.Fields().begin(), reader.Fields().end());
    while (reader.Next()) {
        std::map<std::string, std::string> line;
        for (std::size_t i = 0; i < header.size(); ++i) line[header[i]] = std::string(reader.Fields()[i]);
        if (line["participant"] == participant && line["condition"] == condition && line["bar"] == bar) return line;
    }
    throw std::runtime_error("no line " + participant + " " + condition + " " + bar);
}

// Two participants' sessions with their screens' JSON, and one participant's
// adjustment session of the first condition.
class ChoiceFiles : public ::testing::Test {
protected:
    ChoiceFiles() {
        WriteChoiceSession(p01, ChoiceSession("P01", kTwo, 40, 11), 0.25);
        WriteChoiceSession(p02, ChoiceSession("P02", kTwo, 40, 12), 0.25);
        WriteText(adjusted, kHeader + Row("P01", "c1", "100", 104, 97) + Row("P01", "c1", "100", 106, 99));
        WriteSessionJson(adjusted, "", 0.25);
    }
    TempDir dir{"ponzo-report-choice"};
    fs::path p01 = At(dir, "P01_s1_20261215_140000.csv");
    fs::path p02 = At(dir, "P02_s1_20261215_150000.csv");
    fs::path adjusted = At(dir, "P01_s2_20261215_160000.csv");
};

TEST_F(ChoiceFiles, EveryTrackAndThePooledAnswersFittedWithThePseInEveryUnit) {
    const Summary s = Summarise({p01, p02, adjusted}, {std::nullopt, 57.0, kDefaultBootstrap});
    // Per condition and bar: P01, P02, pooled.
    ASSERT_EQ(s.choiceRows.size(), 12u);
    EXPECT_EQ(s.choiceAnswers, 320);
    EXPECT_EQ(s.choiceParticipants, (std::vector<std::string>{"P01", "P02"}));
    for (const ChoiceCondition& c : kTwo)
        for (const Bar bar : kBars) {
            const forced_choice::TrueFunction& truth = bar == Bar::Upper ? c.upper : c.lower;
            for (const std::string participant : {"P01", "P02", ""}) {
                const ChoiceFit& fit = Track(s, participant, c.name, bar).fit;
                SCOPED_TRACE(participant + " " + c.name + " " + std::string(BarName(bar)));
                ASSERT_TRUE(fit.fitted) << fit.note;
                EXPECT_EQ(fit.answers, participant.empty() ? 80 : 40);
                EXPECT_NEAR(fit.f.mu, truth.mu, 2.5);
                EXPECT_LT(fit.mu.low, fit.f.mu);
                EXPECT_GT(fit.mu.high, fit.f.mu);
                EXPECT_LE(fit.sigma.low, fit.f.sigma);
                EXPECT_GE(fit.sigma.high, fit.f.sigma);
                EXPECT_GE(fit.f.lapse, 0);
                EXPECT_LE(fit.f.lapse, kLapseMax);
                EXPECT_EQ(fit.df, static_cast<int>(fit.levels.size()) - 3);
                EXPECT_NEAR(fit.deviance, Deviance(fit.levels, fit.f), 1e-12);
                EXPECT_NEAR(fit.percent.value, 100 * fit.f.mu / c.length, 1e-12);
                EXPECT_NEAR(fit.percent.high, 100 * fit.mu.high / c.length, 1e-12);
                EXPECT_NEAR(fit.mm.value, 0.25 * fit.f.mu, 1e-12);
                EXPECT_NEAR(fit.mm.low, 0.25 * fit.mu.low, 1e-12);
                EXPECT_NEAR(fit.deg.value, VisualAngleDeg(0.25 * fit.f.mu, 570), 1e-12);
            }
        }
    // The adjustment beside the PSE: P01's mean signed error of c1, and none for P02.
    EXPECT_DOUBLE_EQ(Track(s, "P01", "c1", Bar::Upper).adjustmentError, 5);
    EXPECT_DOUBLE_EQ(Track(s, "P01", "c1", Bar::Lower).adjustmentError, -2);
    EXPECT_TRUE(std::isnan(Track(s, "P02", "c1", Bar::Upper).adjustmentError));
    EXPECT_TRUE(std::isnan(Track(s, "P01", "c2", Bar::Upper).adjustmentError));

    const std::string csv = SummaryCsv(s);
    auto line = CsvLineOf(csv, "P01", "c1", "upper");
    EXPECT_EQ(line["mean_error"], "5");
    EXPECT_EQ(line["answers"], "40");
    EXPECT_EQ(line["pse"], FormatNumber(Track(s, "P01", "c1", Bar::Upper).fit.f.mu, 4));
    EXPECT_EQ(line["jnd75"], FormatNumber(Track(s, "P01", "c1", Bar::Upper).fit.f.sigma * kJndFactor, 4));
    line = CsvLineOf(csv, "P02", "c2", "lower");
    EXPECT_EQ(line["mean_error"], "");
    EXPECT_EQ(line["trials"], "");
    EXPECT_EQ(line["pse"], FormatNumber(Track(s, "P02", "c2", Bar::Lower).fit.f.mu, 4));
    // One line per participant, condition and bar: P01's adjustment shares its lines.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 12);

    const std::string table = FormatTable(s);
    EXPECT_NE(table.find("Adjustment\n"), std::string::npos);
    EXPECT_NE(table.find("Forced choice: "), std::string::npos);
    EXPECT_NE(FormatPreamble(s).find("322 trials summarised\nof them 320 forced-choice answers in 8 tracks"),
              std::string::npos)
        << FormatPreamble(s);
}

// The bootstrap's seed comes from the track's names: a track's figures do not
// change with the other files of a report, nor from one run to the next.
TEST_F(ChoiceFiles, ATracksFiguresAreItsOwnWhateverElseTheReportHolds) {
    const Summary alone = Summarise({p01});
    const Summary together = Summarise({p01, p02, adjusted});
    for (const char* bar : {"upper", "lower"}) {
        auto a = CsvLineOf(SummaryCsv(alone), "P01", "c2", bar);
        auto b = CsvLineOf(SummaryCsv(together), "P01", "c2", bar);
        for (const char* column : {"pse", "ci95_low_pse", "ci95_high_pse", "sigma", "ci95_low_sigma", "deviance_p"})
            EXPECT_EQ(a[column], b[column]) << column;
    }
    EXPECT_EQ(SummaryCsv(Summarise({p01, p02})), SummaryCsv(Summarise({p01, p02})));
    EXPECT_EQ(ReportSvg(Summarise({p01, p02})), ReportSvg(Summarise({p01, p02})));
    // Fewer resamples: other intervals, the same fit.
    const Summary fewer = Summarise({p01}, {std::nullopt, std::nullopt, kMinBootstrap});
    EXPECT_EQ(Track(fewer, "P01", "c1", Bar::Upper).fit.f.mu, Track(alone, "P01", "c1", Bar::Upper).fit.f.mu);
    EXPECT_NE(Track(fewer, "P01", "c1", Bar::Upper).fit.mu.low, Track(alone, "P01", "c1", Bar::Upper).fit.mu.low);
}

// A file at fault is refused with its line and reason; the files before it stay.
TEST_F(ChoiceFiles, AFaultyFileIsNamedAndTheOthersSummarised) {
    const std::vector<data::ChoiceRecord> good = ChoiceSession("P03", kTwo, 12, 5);
    // The file with its n-th row (line n + 1) changed by `change`, as text.
    const auto changed = [&](int n, const std::function<void(std::string&, data::ChoiceRecord&)>& change) {
        std::string text = data::CsvLine(data::ChoiceDataColumns({}));
        for (int i = 0; i < static_cast<int>(good.size()); ++i) {
            data::ChoiceRecord r = good[i];
            std::string line;
            if (i + 1 == n) change(line, r);
            text += line.empty() ? data::ChoiceRowLine(r) : line;
        }
        return text;
    };
    const auto replacing = [](std::string from, std::string to) {
        return [=](std::string& line, data::ChoiceRecord& r) {
            line = data::ChoiceRowLine(r);
            line.replace(line.find(from), from.size(), to);
        };
    };
    // jsPsych's data of one experiment with both procedures' trials.
    std::vector<ponzo::testing_support::JsPsychRow> mixed;
    mixed.push_back(ponzo::testing_support::PonzoRow(Record("W1", "c1", "100", 103, 98), {}, {}, 0));
    for (const data::ChoiceRecord& r : ChoiceSession("W1", kTwo, 2, 3)) mixed.push_back(ChoicePonzoRow(r, {}, 1));
    const std::string procedure(data::kForcedChoiceWord);
    struct Case {
        const char* what;
        std::string text;
        long line;
        const char* message;
    };
    const Case cases[] = {
        {"another procedure", changed(3, replacing("," + procedure + ",", ",adjust,")), 4,
         "the procedure 'adjust' is not forced-choice: a file holds one procedure's trials"},
        {"an answer of neither word",
         changed(2, [&](std::string& line, data::ChoiceRecord& r) {
             r.longer = true;
             replacing(",longer,", ",maybe,")(line, r);
         }),
         3, "the answer 'maybe' is neither longer nor shorter"},
        {"a comparison length that is not the length plus d",
         changed(1, [](std::string&, data::ChoiceRecord& r) { ++r.comparisonLength; }), 2,
         "is not the length plus d"},
        {"both procedures in jsPsych's data", ponzo::testing_support::JsPsychCsv(mixed), 3,
         "a forced-choice trial among adjustment trials: a file holds one procedure's trials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bad = At(dir, "P03_s1_20261215_170000.csv");
        WriteText(bad, c.text);
        Summariser summariser({});
        summariser.TakeFile(p01);
        try {
            summariser.TakeFile(bad);
            ADD_FAILURE() << "taken";
        } catch (const InputError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        const Summary s = summariser.Finish();
        EXPECT_EQ(s.choiceRows.size(), 4u);
        EXPECT_EQ(s.choiceParticipants, std::vector<std::string>{"P01"});
    }
}

// A track that cannot be fitted says why, in the preamble, the table and
// summary.csv; the other tracks are fitted all the same.
TEST(ChoiceReport, TracksThatCannotBeFittedSayWhy) {
    const TempDir dir("ponzo-report-choice");
    // c1's upper bar has 6 answers; its lower bar's observer finds every comparison longer.
    const std::vector<ChoiceCondition> conditions{{"c1", 100, {2, 2, 0}, {-200, 1, 0}}, {"c2", 100, {0, 2, 0}, {0, 2, 0}}};
    std::vector<data::ChoiceRecord> rows = ChoiceSession("P01", conditions, 20, 9);
    int upper = 0;
    std::erase_if(rows, [&](const data::ChoiceRecord& r) { return r.condition == "c1" && !r.lowerBar && ++upper > 6; });
    const fs::path file = At(dir, "P01_s1_20261215_140000.csv");
    WriteChoiceSession(file, rows);
    const Summary s = Summarise({file});
    const ChoiceFit& few = Track(s, "P01", "c1", Bar::Upper).fit;
    const ChoiceFit& alike = Track(s, "P01", "c1", Bar::Lower).fit;
    EXPECT_FALSE(few.fitted);
    EXPECT_EQ(few.note, "too few answers to fit: 6 answers, at least 10");
    EXPECT_FALSE(alike.fitted);
    EXPECT_EQ(alike.note, "every answer \"longer\": no PSE to fit");
    EXPECT_TRUE(Track(s, "P01", "c2", Bar::Upper).fit.fitted);
    EXPECT_TRUE(Track(s, "P01", "c2", Bar::Lower).fit.fitted);
    const std::string preamble = FormatPreamble(s);
    EXPECT_NE(preamble.find("P01, c1, upper: not fitted: too few answers to fit: 6 answers, at least 10\n"),
              std::string::npos)
        << preamble;
    auto line = CsvLineOf(SummaryCsv(s), "P01", "c1", "upper");
    EXPECT_EQ(line["answers"], "6");
    EXPECT_EQ(line["pse"], "");
    EXPECT_EQ(line["fit_note"], few.note);
    // The plot shows the answers and says why there is no curve.
    const std::string svg = ReportSvg(s);
    EXPECT_NE(svg.find("not fitted: too few answers"), std::string::npos);
    std::size_t curves = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) ++curves;
    EXPECT_EQ(curves, 2u);
}

// A fit that stops at a bound of sigma or the PSE says so: the figure is the
// bound's as much as the answers'.
TEST(ChoiceFit, AFitAtABoundSaysSo) {
    struct Case {
        const char* what;
        std::vector<Level> levels;
        const char* note;
    };
    const Case cases[] = {
        {"answers split at one d", {{-2, 5, 0}, {-1, 5, 0}, {1, 5, 5}, {2, 5, 5}}, "sigma at its floor of 0.50 px"},
        {"every answer shorter but the last, at the top of the range",
         {{0, 1, 0}, {14, 1, 0}, {21, 1, 0}, {25, 1, 0}, {27, 1, 0}, {28, 3, 0}, {29, 4, 1}},
         "sigma at its floor of 0.50 px"},
        {"half the answers longer wherever d is", {{-5, 10, 5}, {0, 10, 5}, {5, 10, 5}}, "sigma at its ceiling of 110 px"},
        {"answers that fall with d", {{-5, 10, 9}, {0, 10, 5}, {5, 10, 1}}, "sigma at its ceiling"},
    };
    for (const Case& c : cases) {
        const ChoiceFit fit = FitTrack(c.levels, kMinBootstrap, 1);
        EXPECT_TRUE(fit.fitted) << c.what;
        EXPECT_NE(fit.note.find(c.note), std::string::npos) << c.what << ": " << fit.note;
    }
    // A clear function within the range meets no bound.
    const ChoiceFit clear = FitTrack({{-6, 10, 0}, {-3, 10, 2}, {0, 10, 5}, {3, 10, 8}, {6, 10, 10}}, kMinBootstrap, 1);
    EXPECT_EQ(clear.note, "");
}

// ponzo online's forced-choice rows as jsPsych saves them: the page's measures give
// each participant's millimetres and degrees, another plugin's rows are passed
// over, and a row that reached the host twice counts once.
TEST(ChoiceReport, JsPsychDataOfPonzoOnline) {
    const TempDir dir("ponzo-report-choice");
    using data::BrowserColumn;
    std::vector<ponzo::testing_support::JsPsychRow> rows;
    rows.push_back(ponzo::testing_support::OtherRow("html-keyboard-response", {{"rt", "800"}}, 0));
    const std::vector<data::ChoiceRecord> session = ChoiceSession("W01", kTwo, 20, 21);
    for (std::size_t i = 0; i < session.size(); ++i) {
        auto row = ChoicePonzoRow(session[i], {{BrowserColumn::PixelPitchMm, "0.2"}, {BrowserColumn::ViewingDistanceMm, "600"}},
                                  static_cast<int>(i + 1));
        row.emplace_back(std::string(data::NameOf(data::HostColumn::SessionId)), "0123456789abcdef0123456789abcdef");
        row.emplace_back(std::string(data::NameOf(data::HostColumn::Attempt)), "1");
        rows.push_back(row);
        if (i == 5) rows.push_back(row);  // sent again after a lost acknowledgement
    }
    const fs::path file = At(dir, "W01 data.csv");
    WriteText(file, ponzo::testing_support::JsPsychCsv(rows));
    // A folder's report takes it by its header, whatever its name.
    EXPECT_TRUE(BelongsToFolderReport(file));
    const Summary s = Summarise({file});
    EXPECT_EQ(s.choiceAnswers, 80);
    ASSERT_EQ(s.choiceRows.size(), 4u);
    for (const ChoiceRow& row : s.choiceRows) {
        ASSERT_TRUE(row.fit.fitted) << row.fit.note;
        EXPECT_EQ(row.fit.answers, 20);
        EXPECT_NEAR(row.fit.mm.value, 0.2 * row.fit.f.mu, 1e-12);
        EXPECT_NEAR(row.fit.deg.high, VisualAngleDeg(0.2 * row.fit.mu.high, 600), 1e-12);
    }
    const std::string preamble = FormatPreamble(s);
    EXPECT_NE(preamble.find("1 row of other plugins skipped"), std::string::npos) << preamble;
    EXPECT_NE(preamble.find("1 row that came again"), std::string::npos) << preamble;
}

TEST(ChoiceReport, BootstrapOption) {
    const auto parse = [](std::vector<std::string_view> args) { return ParseReportCommand(args, false); };
    EXPECT_EQ(parse({"--bootstrap", "500", "d"}).bootstrap, 500);
    EXPECT_EQ(parse({"--bootstrap=200", "d"}).bootstrap, 200);
    EXPECT_FALSE(parse({"d"}).bootstrap.has_value());
    for (const char* bad : {"199", "0", "-5", "1e3", "many", "", "100001"}) {
        try {
            parse({"--bootstrap", bad, "d"});
            ADD_FAILURE() << bad;
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("option '--bootstrap' needs a whole number of resamples from "
                                                         "200 to 100000, not '") + bad + "'");
        }
    }
}

// The fits' Phi, carried from a table by a Taylor series, is the procedure's own
// NormalCdf to within its last bits, from 0 to the far tail.
TEST(ChoiceFit, ItsPhiIsTheProceduresOwn) {
    for (int i = 0; i <= 400000; ++i) {
        const double x = -40.0 * i / 400000 - 1e-7 * (i % 13);
        const double want = forced_choice::NormalCdf(x), got = FitNormalCdf(x);
        if (want < 1e-300) continue;
        ASSERT_LE(std::abs(got - want), (x > -8 ? 5e-14 : 2e-13) * want) << x;
    }
    EXPECT_EQ(FitNormalCdf(0), 0.5);
    EXPECT_EQ(FitNormalCdf(-50), 0.0);
}

// Simulated observers whose trials the procedure itself places, 40 per track as a
// session's default: the PSE's 95% interval must hold the true mu about as often as
// it says. The seeds fix every figure, so the count is the same on every run; the
// runs share out among threads, each with its own seeds, to keep the test short.
// With 40 trials the percentile interval is somewhat narrow for sharp observers
// (sigma 1.5 px: about 81 of 100), whose fitted sigma comes out small.
TEST(ChoiceFit, BootstrapIntervalsHoldTheTruePseAsOftenAsTheyShould) {
    struct Run {
        forced_choice::TrueFunction truth;
        std::uint64_t seed;
        bool fitted = false, muHeld = false;
    };
    std::vector<Run> runs;
    for (const double mu : {-12.0, -4.0, 0.0, 5.0, 10.0})
        for (const double sigma : {1.5, 3.0, 6.0})
            for (const double lapse : {0.0, 0.03})
                for (int seed = 1; seed <= 10; ++seed)
                    runs.push_back({{mu, sigma, lapse}, static_cast<std::uint64_t>(1000 * runs.size() + seed)});
    const auto simulate = [](Run& run) {
        forced_choice::Settings settings;
        settings.trials = {40};
        settings.seed = run.seed;
        forced_choice::Procedure procedure(settings);
        forced_choice::SimulatedObserver observer({run.truth}, run.seed * 7919);
        std::map<int, Level> levels;
        while (!procedure.Finished()) {
            const int d = procedure.Next().d;
            const bool longer = observer.Answer(0, d);
            procedure.Answer(longer);
            Level& l = levels[d];
            l.d = d;
            ++l.n;
            l.longer += longer ? 1 : 0;
        }
        std::vector<Level> answers;
        for (const auto& [d, l] : levels) answers.push_back(l);
        const ChoiceFit fit = FitTrack(answers, kDefaultBootstrap, run.seed);
        run.fitted = fit.fitted;
        run.muHeld = fit.fitted && fit.mu.low <= run.truth.mu && run.truth.mu <= fit.mu.high;
    };
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < runs.size(); i = next++) simulate(runs[i]);
        });
    for (std::thread& thread : threads) thread.join();
    long fitted = 0, held = 0;
    for (const Run& run : runs) {
        fitted += run.fitted;
        held += run.muHeld;
    }
    std::cout << "the PSE's 95% interval held the true mu in " << held << " of " << runs.size() << " runs\n";
    EXPECT_EQ(fitted, static_cast<long>(runs.size()));
    EXPECT_GE(held, static_cast<long>(runs.size()) * 85 / 100);
    EXPECT_LE(held, static_cast<long>(runs.size()) * 99 / 100);
}

}  // namespace
}  // namespace ponzo::report
