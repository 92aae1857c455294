// ponzo-report run as a program: the lab's command on a folder, and bad input
// refused with the file and line named, exit status 1, nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../data/damaged_json.h"
#include "fixture.h"
#include "report/plot_svg.h"
#include "run_report.h"
#include "svg_marks.h"
#include "temp_folder.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class PonzoReport : public testing::Test {
protected:
    RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return RunReport(args, root_, env);
    }

    const ponzo::testing_files::TempDir temp_{"ponzo-report"};
    const fs::path root_ = temp_.FsPath();
};

TEST_F(PonzoReport, FolderGivesTheTableAndTheLabsFiles) {
    const fs::path out = root_ / "report";
    // The distance is what brings degrees into the table: the fixture's session files give the
    // pixel pitch, and size and distance together give the angle.
    const RunResult r = Run({PONZO_REPORT_DATA "/two", "--out", out.string(), "--distance=57"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 files, 2 participants, 10 trials summarised"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("error deg"), std::string::npos);
    EXPECT_NE(r.out.find("wrote " + (out / "summary.csv").string()), std::string::npos);

    const std::string csv = ReadFile(out / "summary.csv");
    // Compares the whole first line, so a column that is renamed, moved or added fails here.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "level,participant,condition,note,kind,diameter,inducer_grey,background_grey,length,upper_row,"
              "lower_row,bar,trials,closed_left_out,n,mean_setting,sd_setting,mean_error,sd_error,se_error,"
              "ci95_low_error,ci95_high_error,mean_error_percent,sd_error_percent,se_error_percent,"
              "ci95_low_error_percent,ci95_high_error_percent,mean_error_mm,sd_error_mm,se_error_mm,"
              "ci95_low_error_mm,ci95_high_error_mm,mean_error_deg,sd_error_deg,se_error_deg,ci95_low_error_deg,"
              "ci95_high_error_deg");
    // One header and 12 rows: two conditions by two bars by two participants and a pooled row.
    // Each line, the last included, ends in a newline.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 13);
    // The extra column keeps its quoting; the pooled row of A upper has n = 2 participants.
    EXPECT_NE(csv.find("\npooled,,A,\"wide, grey\",0,100,0,255,100,170,250,upper,5,1,2,104.5,"), std::string::npos)
        << csv;

    const SvgMarks marks = ReadSvgMarks(ReadFile(out / "summary.svg"), kUpperColour, kLowerColour, kZeroLineColour);
    EXPECT_EQ(marks.circles.size(), 3u);  // two conditions and the legend
    EXPECT_EQ(marks.squares.size(), 3u);
    // A PNG file starts with one byte that is not text, then the letters PNG, hence the offset of
    // 1.
    EXPECT_EQ(ReadFile(out / "summary.png").substr(1, 3), "PNG");
    EXPECT_NE(r.out.find("wrote " + (out / "summary.csv").string() + ", summary.svg, summary.png\n"), std::string::npos)
        << r.out;
}

// The program as a build without Qt (Windows) makes it: --out writes the same
// summary.csv and summary.svg, says that the PNG is missing and loads no Qt; --show
// is refused as a usage error, before any file is read.
TEST_F(PonzoReport, WithoutQtTheFilesAreTheSameAndTheWindowIsRefused) {
    const fs::path withQt = root_ / "with", withoutQt = root_ / "without";
    ASSERT_EQ(Run({PONZO_REPORT_DATA "/two", "--out", withQt.string()}).status, 0);
    // Run() has no parameter for the program, so RunReport() is called directly. LD_DEBUG=files
    // makes the dynamic loader list on stderr the libraries it loads, and r.err collects that
    // list.
    const RunResult r = RunReport({PONZO_REPORT_DATA "/two", "--out", withoutQt.string()}, root_, {"LD_DEBUG=files"},
                                  PONZO_REPORT_WITHOUT_QT_PATH);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + (withoutQt / "summary.csv").string() +
                         ", summary.svg (summary.png needs a build with Qt)\n"),
              std::string::npos)
        << r.out;
    // A check on the check: without the loader's output the search for libQt6 below would find
    // nothing whatever had been loaded. libstdc++ in the list shows that the trace was on.
    EXPECT_NE(r.err.find("libstdc++"), std::string::npos) << "the loader said nothing: " << r.err;
    EXPECT_EQ(r.err.find("libQt6"), std::string::npos);
    EXPECT_EQ(ReadFile(withoutQt / "summary.csv"), ReadFile(withQt / "summary.csv"));
    EXPECT_EQ(ReadFile(withoutQt / "summary.svg"), ReadFile(withQt / "summary.svg"));
    EXPECT_FALSE(fs::exists(withoutQt / "summary.png"));

    // The path does not exist. Had the program looked at it first, the status would be 1, as for a
    // missing input; status 2 shows that the option was refused before that.
    const RunResult show =
        RunReport({"--show", (root_ / "missing").string()}, root_, {}, PONZO_REPORT_WITHOUT_QT_PATH);
    EXPECT_EQ(show.status, 2);
    EXPECT_NE(show.err.find("ponzo-report: --show needs a build with Qt: this build has no window\n"),
              std::string::npos)
        << show.err;
    EXPECT_EQ(show.out, "");
    const RunResult help = RunReport({"--help"}, root_, {}, PONZO_REPORT_WITHOUT_QT_PATH);
    EXPECT_NE(help.out.find("This build has no window and writes no PNG"), std::string::npos) << help.out;
}

// A folder that cannot be made, or a file in it that cannot be replaced: exit 1 with
// the path named, the files already there kept whole; the "wrote" line names only
// what was written (the PNG comes last, after summary.csv and summary.svg).
TEST_F(PonzoReport, OutputFaultsNameThePathAndKeepWhatIsThere) {
    // A plain file where the path needs a folder: nothing can be created beneath it, so the first
    // case fails before there is an output folder.
    WriteText(root_ / "a-file", "kept");
    const fs::path noSvg = root_ / "no-svg", noPng = root_ / "no-png";
    // Folders bearing the names of the output files: a file cannot be put in the place of a
    // folder, a fault that does not depend on the permissions of the user running the tests.
    fs::create_directories(noSvg / "summary.svg");
    fs::create_directories(noPng / "summary.png");
    const struct {
        fs::path out;
        std::string message;
        std::string wrote;  // empty: no "wrote" line
    } cases[] = {
        {root_ / "a-file" / "out", "cannot create folder '" + (root_ / "a-file" / "out").string() + "': ", ""},
        {noSvg, "cannot write '" + (noSvg / "summary.svg").string() + "': ", ""},
        {noPng, "cannot write '" + (noPng / "summary.png").string() + "': ",
         "wrote " + (noPng / "summary.csv").string() + ", summary.svg\n"},
    };
    // The cases fail at different stages: the folder, the SVG, the PNG. A "wrote" line is expected
    // only in the last, where the CSV and the SVG are finished before the PNG fails.
    for (const auto& c : cases) {
        const RunResult r = Run({PONZO_REPORT_DATA "/two", "--out", c.out.string()});
        EXPECT_EQ(r.status, 1) << c.out;
        EXPECT_NE(r.err.find("ponzo-report: " + c.message), std::string::npos) << r.err;
        if (c.wrote.empty()) EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
        else EXPECT_NE(r.out.find(c.wrote), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadFile(root_ / "a-file"), "kept");
    EXPECT_TRUE(fs::is_directory(noSvg / "summary.svg"));
    EXPECT_TRUE(fs::is_directory(noPng / "summary.png"));
    // The failed PNG takes nothing back: the SVG written just before it stays, with its content.
    EXPECT_FALSE(ReadFile(noPng / "summary.svg").empty());
}

// One case of bad input: the text of the CSV file, the place and message the program must give,
// and the text of a session file to lay beside it. An empty json means that no session file is
// written.
struct BadFile {
    const char* name;
    std::string text;
    long line;  // 0: the file as a whole
    const char* problem;
    std::string json = {};
};

// Changes the first occurrence only. A text that does not hold `from` makes replace() throw
// std::out_of_range, so a pattern that no longer fits the rows cannot pass unnoticed as an
// undamaged file.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Removes every occurrence and leaves a text without the part as it is. The part must not be
// empty: an empty one is found again at once and the loop would not end.
std::string Without(std::string text, const std::string& part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

const std::string kGood = kHeader + Row("q", "A", "100", 104, 98);

// A session file whose lines were put in another order, as a hand edit or a disk
// fault might leave it: no longer JSON.
std::string Shuffled(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    // Moves the first half of the lines behind the rest: of five lines a b c d e, size / 2 is 2
    // and the result is c d e a b. Every line is kept, only the order is broken.
    std::rotate(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}
// GoogleTest finds this function through the namespace of BadFile and so must have it there.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Each text has one fault, so that no other check can speak first. MissingColumn takes out the
// name and its value, which keeps the field counts equal; FieldMissing takes out only a value,
// leaving 23 of 24. ErrorDisagrees has a setting of 98 for a length of 100, so the error is -2
// where the file says -1. JsonOfAnotherShape moves the old object to a key "x", so the text is
// still JSON and only the type of "screen" is wrong.
const BadFile kBadFiles[] = {
    {"NoDataFile", "name,length\nA,100\n", 1, "no ponzo data file"},
    {"MissingColumn", Without(Without(kGood, ",local_time"), ",2026-12-15T14:03:22.517+09:00"), 1, "no column 'local_time'"},
    {"Empty", "", 0, "an empty file: not a ponzo data file"},
    {"FieldMissing", kGood + Without(Row("q", "A", "100", 104, 98), ",button"), 3, "23 fields where the header has 24"},
    {"SettingNotInteger", kHeader + Replaced(Row("q", "A", "100", 104, 98), ",104,98,", ",10.5,98,"), 2,
     "the upper_setting '10.5' is no integer"},
    {"ErrorDisagrees", kGood + Replaced(Row("q", "A", "100", 104, 98), ",4,-2,", ",4,-1,"), 3,
     "the lower_error -1 is not the setting minus the length (-2)"},
    {"UnknownEnd", kGood + Row("q", "A", "100", 104, 98, "timeout"), 3,
     "the ended_by 'timeout' is none of button, background, kind, closed"},
    {"StrayQuote", kHeader + Replaced(Row("q", "Ax", "100", 104, 98), ",Ax,", ",A\"x,"), 2, "a quote inside a field"},
    {"TableLengthNotInteger", kHeader + Row("q", "A", "1e2", 104, 98), 2, "the length '1e2' is no integer"},
    // Texts from the file reach the terminal with their control characters masked.
    {"EscapeInAField", kGood + Row("q", "A", "100", 104, 98, "\x1b]0;title\x07"), 3,
     "the ended_by '?]0;title?' is none of button, background, kind, closed"},
    {"EscapeInAConditionAndItsValues",
     kHeader + Row("q", "E\x1b[2J", "100", 104, 98) + Row("q", "E\x1b[2J", "100", 104, 98, "button", "\x1b[5m"), 3,
     "condition 'E?[2J' has another kind (?[5m here, 0) than at "},
    {"BrokenJson", kGood, 0, "its session file 'q_s1_20261215_100000.json' is no ponzo session file: not JSON", "{\"format\": "},
    {"ShuffledJson", kGood, 0, "its session file 'q_s1_20261215_100000.json' is no ponzo session file: not JSON",
     Shuffled(SessionJsonText("q", std::string(64, 'a'), 0.25))},
    {"JsonOfAnotherShape", kGood, 0,
     "its session file 'q_s1_20261215_100000.json' is no ponzo session file: the key 'screen' is no object",
     Replaced(SessionJsonText("q", "", 0), "\"screen\": {", "\"screen\": [1], \"x\": {")},
};

class BadInput : public PonzoReport, public testing::WithParamInterface<BadFile> {};

TEST_P(BadInput, NamesTheFileAndLineAndSummarisesTheRest) {
    const BadFile& bad = GetParam();
    // A good file beside it: summarised without the bad one, which is named; the
    // exit status says that a file was left out.
    const fs::path data = root_ / "data";
    fs::create_directories(data);
    WriteText(data / "good_s1_20261215_090000.csv", kHeader + Row("good", "A", "100", 102, 99));
    const fs::path file = data / "q_s1_20261215_100000.csv";
    WriteText(file, bad.text);
    if (!bad.json.empty()) WriteText(data / "q_s1_20261215_100000.json", bad.json);
    const fs::path out = root_ / "out";

    const RunResult r = Run({data.string(), "--out", out.string()});
    EXPECT_EQ(r.status, 3);
    const std::string place = file.string() + (bad.line > 0 ? ":" + std::to_string(bad.line) : "") + ": ";
    EXPECT_NE(r.err.find("ponzo-report: " + place + bad.problem), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ponzo-report: 1 file refused, left out of the summary\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    EXPECT_NE(r.out.find("1 file, 1 participant, 1 trial summarised"), std::string::npos) << r.out;
    const std::string summary = ReadFile(out / "summary.csv");
    EXPECT_NE(summary.find("participant,good,A,"), std::string::npos) << summary;
    EXPECT_EQ(summary.find(",q,"), std::string::npos) << summary;

    // Alone, nothing is left to summarise: exit 1, nothing written.
    fs::remove(data / "good_s1_20261215_090000.csv");
    const RunResult alone = Run({data.string(), "--out", (root_ / "out-alone").string()});
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("nothing summarised (1 file with errors)"), std::string::npos) << alone.err;
    EXPECT_EQ(alone.out, "");
    EXPECT_FALSE(fs::exists(root_ / "out-alone"));
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Report, BadInput, testing::ValuesIn(kBadFiles),
                         [](const auto& test) { return test.param.name; });

// A session file damaged by hand or by a disk fault, made from a real one: the report
// names it and exits 1, whatever the damage; nothing crashes.
TEST_F(PonzoReport, ADamagedSessionFileGetsAMessageNamingIt) {
    // The path has no extension; .csv and .json are added to it as text to reach both files of the
    // session.
    const fs::path fixture = fs::path(PONZO_REPORT_DATA) / "two" / "p01_s1_20261215_140000";
    const std::string good = ReadFile(fixture.string() + ".json");
    // Makes sure that the real session file was read and holds this key before damaged texts are
    // made from it.
    ASSERT_NE(good.find("\"planned_trials\""), std::string::npos);
    const fs::path file = root_ / "p01_s1_20261215_140000.csv";
    fs::copy_file(fixture.string() + ".csv", file);
    // The CSV file stays whole and only the JSON beside it is overwritten on each pass, so a
    // refusal can come only from the damage just written.
    for (const auto& damaged : testing_data::DamagedJsons(good)) {
        WriteText(root_ / "p01_s1_20261215_140000.json", damaged.text);
        const RunResult r = Run({file.string()});
        EXPECT_EQ(r.status, 1) << damaged.name << r.err;
        EXPECT_NE(r.err.find("ponzo-report: " + file.string() +
                             ": its session file 'p01_s1_20261215_140000.json' is no ponzo session file: "),
                  std::string::npos)
            << damaged.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << damaged.name;
    }
}

TEST_F(PonzoReport, CommandLineFaults) {
    // Status 2 means that the command line itself is wrong: no input, a bad number, an unknown
    // option. Status 1 means that the command was understood but the input could not be used.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 2},
        {{"--distance=-5", PONZO_REPORT_DATA "/two"}, 2},
        {{"--pixel-pitch", "abc", PONZO_REPORT_DATA "/two"}, 2},
        {{"--bogus", PONZO_REPORT_DATA "/two"}, 2},
        {{(root_ / "missing.csv").string()}, 1},
        {{root_.string()}, 1},  // a folder without data files
    };
    for (const auto& [args, status] : cases) {
        const RunResult r = Run(args);
        // The empty command line is one of the cases, so args[0] may be read only after the check.
        EXPECT_EQ(r.status, status) << (args.empty() ? "" : args[0]) << r.err;
        EXPECT_NE(r.err.find("ponzo-report: "), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PonzoReport, TheSummaryAndTableLoadNoQtThePngDoes) {
    // The dynamic loader names every library it loads, at start and by dlopen.
    const RunResult table = Run({PONZO_REPORT_DATA "/two"}, {"LD_DEBUG=files"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("10 trials summarised"), std::string::npos) << table.out;
    EXPECT_NE(table.err.find("libstdc++"), std::string::npos) << "the loader said nothing: " << table.err;
    EXPECT_EQ(table.err.find("libQt6"), std::string::npos) << table.err;

    // With --out the PNG has to be drawn, and that is when the separate ponzo-report-gui.so is
    // loaded and brings Qt with it. The run above, which prints the table only, must do without
    // both.
    const RunResult files = Run({PONZO_REPORT_DATA "/two", "--out", (root_ / "out").string()}, {"LD_DEBUG=files"});
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_NE(files.err.find("ponzo-report-gui.so"), std::string::npos);
    EXPECT_NE(files.err.find("libQt6Svg"), std::string::npos);
}

// A folder holding a session's file and the data a participant's browser saved under
// a name of its own: both are read, the report's own summary.csv is not.
TEST_F(PonzoReport, FolderTakesJsPsychsSavedDataByItsHeader) {
    const fs::path two = fs::path(PONZO_REPORT_DATA) / "two";
    fs::copy_file(two / "p01_s1_20261215_140000.csv", root_ / "p01_s1_20261215_140000.csv");
    // The copy gets a name without participant, session or time, so only its header can show what
    // it is.
    fs::copy_file(fs::path(PONZO_REPORT_DATA) / "online" / "W01_s1_20261215_192410.csv", root_ / "experiment_data.csv");
    // The first run writes to a folder of its own, to get a genuine summary.csv. The copy is then
    // laid among the input files, where the second run must pass over it.
    ASSERT_EQ(Run({root_.string(), "--out", (root_ / "first").string()}).status, 0);
    fs::copy_file(root_ / "first" / "summary.csv", root_ / "summary.csv");
    const RunResult r = Run({root_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // p01 brings 6 trials and the browser's file the other 8. Had summary.csv been taken as data,
    // the count of files would not be 2.
    EXPECT_NE(r.out.find("2 files, 2 participants, 14 trials summarised"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 file saved by jsPsych (ponzo online)"), std::string::npos) << r.out;
}

TEST_F(PonzoReport, HelpAndVersion) {
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--out=DIR", "--show", "--pixel-pitch=MM", "--distance=CM"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const RunResult version = Run({"--version"});
    // The 13 characters are the program's name and a space; the version number after them is left
    // open.
    EXPECT_EQ(version.out.substr(0, 13), "ponzo-report ");
}

}  // namespace
}  // namespace ponzo::report
