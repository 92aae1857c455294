// ponzo-render run as a program: what it writes, prints and returns.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "export/bmp.h"
#include "platform/files.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"
#include "run_program.h"
#include "temp_folder.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::RunResult;

// Binary mode keeps the "\r\n" of a table as written on every platform. The temporary stream
// closes at the end of the statement, so the program finds the whole file.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The file bytes of a test painting with the given bar length and fields.
std::string TestBmp(std::int32_t length, const TestStimulusFields& fields = {}) {
    // The expected bytes come from calling the painting code directly, so comparing with them
    // shows that the program passes its values on. The check of the drawing itself is the
    // comparison with the GDI files.
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    // 170 and 250 are the rows in which the start-up test looks for the black bars.
    PaintTestStimulus(canvas, length, 170, 250, fields);
    auto bytes = std::make_unique<BmpFile>();
    EncodeBmp(*raster, *bytes);
    return {bytes->begin(), bytes->end()};
}

std::string ComparisonBmp(const ComparisonFields& fields = {}) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintComparisonStimulus(canvas, fields);
    auto bytes = std::make_unique<BmpFile>();
    EncodeBmp(*raster, *bytes);
    return {bytes->begin(), bytes->end()};
}

// A file that cannot be opened gives an empty string. gzread returns 0 at the end and a negative
// number on an error, and both end the loop, so callers check the size.
std::string ReadGzipped(const std::string& path) {
    std::string bytes;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[65536];
    for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    gzclose(f);
    return bytes;
}

// The blue, green, red bytes of pixel (x, y) in a BMP file of 400 x 400, bottom-up.
std::string PixelOf(const std::string& bmp, int x, int y) {
    // Rows are stored from the bottom up. Pixel (150, 170) is in stored row 399 - 170 = 229, so
    // its bytes start at 54 + 229 * 1200 + 450 = 275304.
    return bmp.substr(kBmpHeaderBytes + static_cast<std::size_t>(Raster::kHeight - 1 - y) * Raster::kRowBytes +
                          static_cast<std::size_t>(x) * 3,
                      3);
}

// Tables are written to root_ and the program's pictures go to work_ below it. As nothing else is
// put there, an empty work_ proves that the program wrote no file.
class PonzoRender : public testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.Path();
        work_ = root_ / "work";
        fs::create_directory(work_);
    }

    // Runs the program with its output kept apart from the folder it writes into.
    RunResult Run(const std::vector<std::string>& args, const std::string& home = {}) {
        std::vector<std::string> env;
        // The inherited HOME is left out only when a new one is given, so the program never sees
        // two. An empty home means the current environment as it is.
        for (const std::string& e : testing_support::CurrentEnvironment())
            if (home.empty() || !e.starts_with("HOME=")) env.push_back(e);
        if (!home.empty()) env.push_back("HOME=" + home);
        return testing_support::RunProgram(PONZO_RENDER_PATH, args, root_, env);
    }

    bool WorkIsEmpty() const { return fs::is_empty(work_); }
    std::string At(const std::string& name) const { return (work_ / name).string(); }

    testing_files::TempDir temp_{"ponzo-render"};
    fs::path root_, work_;
};

TEST_F(PonzoRender, DefaultsPaintTheWindowsStartUpStimuli) {
    const RunResult r = Run({"--test", At("t.bmp"), "--comparison", At("c.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string test = ReadFile(work_ / "t.bmp"), comparison = ReadFile(work_ / "c.bmp");
    // 54 header bytes plus 400 * 400 pixels of 3 bytes.
    ASSERT_EQ(test.size(), 480054u);
    ASSERT_EQ(comparison.size(), 480054u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files, as EXPECT_EQ would.
    EXPECT_TRUE(test == TestBmp(100));
    EXPECT_TRUE(comparison == ComparisonBmp());
    // The count is needed for black: a string made from a literal would end at its first zero
    // byte.
    const std::string black(3, '\0'), white(3, '\xFF');
    for (const std::string* bmp : {&test, &comparison}) {
        for (const int y : {170, 250}) {
            // A length of 100 centred in 400 columns covers 150 to 249, so 149 and 250 must be
            // white again.
            for (int x = 150; x <= 249; ++x) ASSERT_EQ(PixelOf(*bmp, x, y), black) << x << "," << y;
            EXPECT_EQ(PixelOf(*bmp, 149, y), white) << y;
            EXPECT_EQ(PixelOf(*bmp, 250, y), white) << y;
        }
    }
}

// The files GDI wrote for the start-up parameters of both kinds, byte for byte.
TEST_F(PonzoRender, StartUpStimuliAreTheFilesGdiWrites) {
    // Both runs write t.bmp, so the second also has to replace an existing file.
    for (const auto& [kind, fixture] : {std::pair{"0", "test_discs_D100"}, std::pair{"1", "test_outline_D100"}}) {
        const RunResult r = Run({"--kind", kind, "--test", At("t.bmp")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string gdi = ReadGzipped(std::string(PONZO_GDI_FIXTURES) + "/" + fixture + ".bmp.gz");
        // Catches a fixture that is absent or cut short before the byte comparison.
        ASSERT_EQ(gdi.size(), 480054u) << fixture;
        EXPECT_TRUE(ReadFile(work_ / "t.bmp") == gdi) << "kind " << kind;
    }
}

TEST_F(PonzoRender, WindowsFormPathMeansTheHomeFolder) {
    if (platform::kIsWindows) GTEST_SKIP() << "on Windows c:\\x.bmp is a real path, used as typed";
    // Away from Windows the drive path is mapped to the home folder, here work_, so the picture
    // arrives there as x.bmp.
    const RunResult r = Run({"--comparison=c:\\x.bmp"}, work_.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(work_ / "x.bmp") == ComparisonBmp());
}

struct RefusalCase {
    // Also the gtest name suffix, so it must be unique and free of blanks and punctuation.
    const char* label;
    std::vector<std::string> args;  // besides --test and --comparison into the work folder
    const char* err;                // exact
};
// gtest finds this by argument-dependent lookup and prints the label instead of the raw bytes of
// the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class Refusal : public PonzoRender, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, PrintsTheMessageWritesNothingAndReturns2) {
    std::vector<std::string> args{"--test", At("t.bmp"), "--comparison", At("c.bmp")};
    // The case's arguments follow two valid output paths, so an empty folder afterwards shows that
    // every value is checked before either picture is written.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(WorkIsEmpty());
}

// In the fourth case kind comes first on the command line, yet 'l' is reported, because values are
// checked in the window's order and not as typed. " 1 " is refused for its trailing blank; a
// leading one is accepted, as " 150" in the batch test shows.
const RefusalCase kRefusals[] = {
    {"NotAnInteger", {"--diameter", "abc"}, "'abc' は整数ではありません.\n"},
    {"TrailingBlank", {"--length", " 1 "}, "' 1 ' は整数ではありません.\n"},
    {"Fraction", {"--upper-comparison=1.5"}, "'1.5' は整数ではありません.\n"},
    {"FirstBadValueInWindowOrder", {"--kind", "k", "--length", "l"}, "'l' は整数ではありません.\n"},
    {"UnknownOption", {"--colour", "1"}, "ponzo-render: unknown option '--colour'\nTry 'ponzo-render --help'.\n"},
    {"MissingValue", {"--lower-row"}, "ponzo-render: option '--lower-row' needs a value\nTry 'ponzo-render --help'.\n"},
    {"BatchWithTest", {"--batch", "t.tsv", "--out", "d"},
     "ponzo-render: --batch and --test cannot be used together\nTry 'ponzo-render --help'.\n"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, Refusal, testing::ValuesIn(kRefusals),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST_F(PonzoRender, NoOutputOrBatchWithoutOutIsAUsageError) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--batch", "t.tsv"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2);
        // Only the frame of the message is fixed here; its wording in between may change.
        EXPECT_TRUE(r.err.starts_with("ponzo-render: ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'ponzo-render --help'.\n")) << r.err;
    }
}

TEST_F(PonzoRender, AFailedWriteShowsTheSaveErrorAndReturns1) {
    // The folder does not exist and --test does not create it, unlike --out in a batch. Such a
    // failure returns 1, while bad arguments return 2.
    const std::string path = At("missing/x.bmp");
    const RunResult r = Run({"--test", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ファイル " + path + " を作成できません.\n");
}

TEST_F(PonzoRender, BatchWritesTwoFilesPerRowWithCommandLineDefaults) {
    // The table has no length column, so both rows take the 80 from the command line, while
    // diameter and upper-comparison come from each row.
    WriteFile(root_ / "t.tsv", "name\tdiameter\tupper-comparison\nsmall\t50\t90\nlarge\t 150\t110\n");
    // The output folder does not exist yet: the batch makes it.
    const fs::path out = work_ / "set" / "one";
    const RunResult r = Run({"--batch", (root_ / "t.tsv").string(), "--out", out.string(), "--length=80"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    TestStimulusFields small, large;
    small.diameter = "50";
    large.diameter = " 150";
    ComparisonFields smallComparison, largeComparison;
    smallComparison.upperLength = "90";
    largeComparison.upperLength = "110";
    EXPECT_TRUE(ReadFile(out / "small-test.bmp") == TestBmp(80, small));
    EXPECT_TRUE(ReadFile(out / "large-test.bmp") == TestBmp(80, large));
    EXPECT_TRUE(ReadFile(out / "small-comparison.bmp") == ComparisonBmp(smallComparison));
    EXPECT_TRUE(ReadFile(out / "large-comparison.bmp") == ComparisonBmp(largeComparison));
    // Two rows with two pictures each, and nothing else left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 4);
}

struct TableCase {
    const char* label;
    const char* table;
    const char* err;  // exact, with TABLE for the table's path
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }

class BadTable : public PonzoRender, public testing::WithParamInterface<TableCase> {};

// Returns 2 like a bad command line, and the message points to the table line at fault.
TEST_P(BadTable, NamesTheLineWritesNothingAndReturns2) {
    const fs::path table = root_ / "t.tsv";
    WriteFile(table, GetParam().table);
    const RunResult r = Run({"--batch", table.string(), "--out", work_.string()});
    EXPECT_EQ(r.status, 2);
    std::string expected = GetParam().err;
    // Replaces the first TABLE only. Each expected text must contain it, or replace throws
    // out_of_range.
    expected.replace(expected.find("TABLE"), 5, table.string());
    EXPECT_EQ(r.err, expected);
    EXPECT_TRUE(WorkIsEmpty());
}

const TableCase kBadTables[] = {
    {"UnknownColumn", "name\tdiametre\na\t1\n", "ponzo-render: TABLE:1: unknown column 'diametre'\n"},
    {"DuplicateColumn", "name\tkind\tkind\na\t1\t1\n", "ponzo-render: TABLE:1: duplicate column 'kind'\n"},
    {"NoNameColumn", "kind\n1\n", "ponzo-render: TABLE:1: no 'name' column\n"},
    {"FieldCount", "name\tkind\na\t1\nb\n", "ponzo-render: TABLE:3: the row has 1 field, the header 2\n"},
    {"NameLeavesTheFolder", "name\n../x\n", "ponzo-render: TABLE:2: name '../x' contains a folder separator\n"},
    {"NameDotDot", "name\n..\n", "ponzo-render: TABLE:2: name '..' is not a file name\n"},
    {"EmptyName", "name\tkind\n\t1\n", "ponzo-render: TABLE:2: empty name\n"},
    {"DuplicateName", "name\na\r\nb\r\na\r\n", "ponzo-render: TABLE:4: duplicate name 'a'\n"},
    {"BadValueAfterAGoodRow", "name\tlength\na\t100\nb\t1 \n",
     "'1 ' は整数ではありません.\nponzo-render: TABLE:3: bad value in column 'length'\n"},
    {"NoRows", "name\n", "ponzo-render: TABLE:1: the table has no rows after its header\n"},
};

INSTANTIATE_TEST_SUITE_P(Batch, BadTable, testing::ValuesIn(kBadTables),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST_F(PonzoRender, HelpListsEveryOption) {
    const RunResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Usage: ponzo-render ")) << r.out;
    // Walks the program's own option table, so a new parameter without a line in the help fails
    // here.
    for (const auto& option : cli::kParameterOptions)
        EXPECT_NE(r.out.find("--" + std::string(option.name) + "="), std::string::npos) << option.name;
    for (const char* option : {"--test=", "--comparison=", "--batch=", "--out=", "--help", "--version", "Exit status"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(PonzoRender, VersionIsOneLine) {
    const RunResult r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("ponzo-render ") && r.out.ends_with("\n")) << r.out;
    // The first line break is also the last character, so there is exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

}  // namespace
}  // namespace ponzo
