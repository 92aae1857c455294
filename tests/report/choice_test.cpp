// Forced-choice files in the report: read from a session's file and from jsPsych's
// data, every track fitted, the PSE in each unit beside the adjustment's error, bad
// files and tracks named while the rest is summarised.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "choice_fixture.h"
#include "report/options.h"
#include "report/summary.h"
#include "report/plot_svg.h"
#include "report/table.h"
#include <fstream>
#include "temp_folder.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using ponzo::testing_files::TempDir;

const std::vector<ChoiceCondition> kTwo{{"c1", 100, {4, 3, 0.02}, {-3, 2, 0.0}}, {"c2", 80, {8, 5, 0.05}, {0, 1.5, 0}}};

TEST(ChoiceReport, Look) {
    TempDir dir;
    WriteChoiceSession(dir.FsPath() / "P01_s1_20261215_140000.csv", ChoiceSession("P01", kTwo, 40, 11), 0.25);
    WriteChoiceSession(dir.FsPath() / "P02_s1_20261215_140000.csv", ChoiceSession("P02", kTwo, 40, 12), 0.25);
    Summariser summariser({std::nullopt, 57.0, 1000});
    summariser.TakeFile(dir.FsPath() / "P01_s1_20261215_140000.csv");
    summariser.TakeFile(dir.FsPath() / "P02_s1_20261215_140000.csv");
    const Summary s = summariser.Finish();
    std::cout << FormatPreamble(s) << FormatTable(s) << SummaryCsv(s);
    std::ofstream("/tmp/fc.svg") << ReportSvg(s);
    fs::create_directories("/tmp/fcdata");
    WriteChoiceSession("/tmp/fcdata/P01_s1_20261215_140000.csv", ChoiceSession("P01", kTwo, 40, 11), 0.25);
    WriteChoiceSession("/tmp/fcdata/P02_s1_20261215_140000.csv", ChoiceSession("P02", kTwo, 40, 12), 0.25);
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
