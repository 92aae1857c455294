// Both stimuli against GDI's own pixels: each row of gdi/cases.tsv is one set of
// parameters, and gdi/test_<id>.bmp.gz and gdi/cmp_<id>.bmp.gz are the test and
// comparison stimuli GDI drew for it, painted with the same calls in the same order.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_reference.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace ponzo::test {
namespace {

// One row of the table, its cells kept as text so that each test can pass them on as they stand or
// parse them.
struct FigureCase {
    std::string id;
    std::map<std::string, std::string> values;  // by column name
    // A column the row lacks throws std::out_of_range rather than reading as empty text.
    std::string operator[](const std::string& column) const { return values.at(column); }
    int Int(const std::string& column) const { return std::stoi(values.at(column)); }
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its id.
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.id; }

// Splits each line at tabs; a table that cannot be opened yields an empty list.
std::vector<FigureCase> LoadCases() {
    std::vector<FigureCase> cases;
    std::ifstream in(GdiFixturePath("cases.tsv"));
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> cells;
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // The first line with any cells names the columns, and later lines are matched to those
        // names by position.
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        FigureCase c;
        // Cells beyond the last column are dropped; a short row leaves its last columns unset, so
        // looking them up throws.
        for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) c.values[columns[i]] = cells[i];
        c.id = c["id"];
        cases.push_back(c);
    }
    return cases;
}

class GdiFiguresTest : public ::testing::TestWithParam<FigureCase> {};

TEST_P(GdiFiguresTest, TestStimulusSameAsGdi) {
    const FigureCase& c = GetParam();
    const std::unique_ptr<Raster> gdi = LoadGzippedBmp(GdiFixturePath("test_" + c.id + ".bmp.gz"));
    // Must stop the test here, since the null raster would be dereferenced below.
    ASSERT_TRUE(gdi) << "no fixture for " << c.id;
    auto ours = std::make_unique<Raster>();
    Canvas canvas(*ours);
    TestStimulusFields fields;
    // These fields take the table's text unparsed, whereas the lengths and rows below go in as
    // integers.
    fields.diameter = c["D"];
    fields.inducerGrey = c["inducer_grey"];
    fields.backgroundGrey = c["background_grey"];
    fields.kind = c.Int("kind");
    PaintTestStimulus(canvas, c.Int("L"), c.Int("ya"), c.Int("yb"), fields);
    EXPECT_TRUE(SameAsGdi(*ours, *gdi));
}

TEST_P(GdiFiguresTest, ComparisonStimulusSameAsGdi) {
    const FigureCase& c = GetParam();
    const std::unique_ptr<Raster> gdi = LoadGzippedBmp(GdiFixturePath("cmp_" + c.id + ".bmp.gz"));
    ASSERT_TRUE(gdi) << "no fixture for " << c.id;
    auto ours = std::make_unique<Raster>();
    Canvas canvas(*ours);
    ComparisonFields fields;
    // The same ya and yb cells that the other test parses are handed over as text here.
    fields.upperRow = c["ya"];
    fields.lowerRow = c["yb"];
    fields.backgroundGrey = c["background_grey"];
    fields.upperLength = c["spin1"];
    fields.lowerLength = c["spin2"];
    PaintComparisonStimulus(canvas, fields);
    EXPECT_TRUE(SameAsGdi(*ours, *gdi));
}

// The id becomes part of the test's name, so ids must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, GdiFiguresTest, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<FigureCase>& c) { return c.param.id; });

}  // namespace
}  // namespace ponzo::test
