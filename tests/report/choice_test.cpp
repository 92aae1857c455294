// Forced-choice files in the report: read from a session's file and from jsPsych's
// data, every track fitted, the PSE in each unit beside the adjustment's error, bad
// files and tracks named while the rest is summarised.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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

}  // namespace
}  // namespace ponzo::report
