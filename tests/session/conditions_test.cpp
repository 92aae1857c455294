// The conditions table: the --batch reader plus further columns and a session's rules.
#include <gtest/gtest.h>

#include "session/conditions.h"

namespace ponzo::session {
namespace {

TEST(ReadConditions, KeepsFurtherColumnsAndTheValuesGiven) {
    const auto c =
        ReadConditions("name\tblock\tlength\tupper-row\tpractice\nshort\t1\t80\t$AA\tyes\nlong\t2\t120\t180\t練習\n");
    EXPECT_EQ(c.extraColumns, (std::vector<std::string>{"block", "practice"}));
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].name, "short");
    EXPECT_EQ(c.rows[0].extras, (std::vector<std::string>{"1", "yes"}));
    // Only the fields the table sets, under the old column name too, the text as typed.
    using Values = std::vector<std::pair<Parameter, std::string>>;
    EXPECT_EQ(c.rows[0].values, (Values{{Parameter::Length, "80"}, {Parameter::UpperRow, "$AA"}}));
    EXPECT_EQ(c.rows[1].extras, (std::vector<std::string>{"2", "練習"}));
}

constexpr const char* kNotUtf8 = "text that is not UTF-8; save the table as UTF-8";

struct BadTable {
    const char* label;
    const char* text;
    std::size_t line;
    std::size_t column;
    const char* problem;
};

class ReadConditionsRefuses : public ::testing::TestWithParam<BadTable> {};

TEST_P(ReadConditionsRefuses, NamingLineColumnAndText) {
    const BadTable& t = GetParam();
    try {
        ReadConditions(t.text);
        FAIL() << "accepted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Line(), t.line);
        EXPECT_EQ(e.Column(), t.column);
        EXPECT_EQ(e.Problem(), t.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadConditionsRefuses,
    ::testing::Values(
        BadTable{"BadValue", "name\tblock\tlength\na\t1\t1 \n", 2, 3, "bad value in column 'length'"},
        BadTable{"ComparisonColumn", "name\tupper_comparison\na\t1\n", 1, 0,
                 "column 'upper_comparison' is for ponzo-render; in a session the start rule sets the comparison bars"},
        BadTable{"ColumnTheFileWrites", "name\ttrial\na\t1\n", 1, 0, "column 'trial' is one the data file writes itself"},
        // Online these share the row, or the saved file, with ponzo's own figures.
        BadTable{"JsPsychColumn", "name\tblock\ttrial_index\na\t1\t2\n", 1, 0,
                 "column 'trial_index' is one jsPsych writes online; give it another name"},
        BadTable{"OlderJsPsychColumn", "name\tinternal_node_id\na\t1\n", 1, 0,
                 "column 'internal_node_id' is one jsPsych writes online; give it another name"},
        BadTable{"PluginsColumn", "name\trt\na\t1\n", 1, 0,
                 "column 'rt' is one most of jsPsych's plugins write online; give it another name"},
        BadTable{"BrowserColumn", "name\tpixels_exact\na\t1\n", 1, 0,
                 "column 'pixels_exact' is one ponzo writes online for the browser's figures; give it another name"},
        BadTable{"HostColumn", "name\tattempt\na\t1\n", 1, 0,
                 "column 'attempt' is one ponzo writes online for the row's host; give it another name"},
        BadTable{"OldAndNewName", "name\tlower_row\tlower-row\na\t1\t2\n", 1, 3,
                 "columns 'lower-row' and 'lower_row' name the same parameter"},
        BadTable{"KindNotAnItem", "name\tblock\tkind\na\tx\t2\n", 2, 3, "kind '2' is neither 0 nor 1"},
        BadTable{"DuplicateName", "name\na\na\n", 3, 1, "duplicate name 'a'"},
        BadTable{"EmptyColumnName", "name\t\na\t1\n", 1, 2, "a column without a name"},
        BadTable{"ShortRow", "name\tblock\na\n", 2, 0, "the row has 1 field, the header 2"},
        // Saved in a legacy code page, or cut inside a character: the JSON would
        // keep another text than the data file.
        BadTable{"Latin1Value", "name\tblock\na\tb\xE9ta\n", 2, 2, kNotUtf8},
        BadTable{"ShiftJisHeader", "name\t\x83\x75\x83\x8D\x83\x62\x83\x4E\na\t1\n", 1, 2, kNotUtf8},
        BadTable{"CutCharacterInName", "name\tblock\n\xE7\xB7\r\n", 2, 1, kNotUtf8},
        BadTable{"Surrogate", "name\tblock\na\t1\nb\t\xED\xA0\x80\n", 3, 2, kNotUtf8},
        BadTable{"Overlong", "name\tblock\na\t\xC0\xAF\n", 2, 2, kNotUtf8}),
    [](const auto& param) { return std::string(param.param.label); });

// A session started before the online names were refused resumes with its table.
TEST(ReadConditions, ATableKeptInASessionFileKeepsAColumnNamedAsOnline) {
    EXPECT_EQ(ReadConditions("name\trt\tblock\na\t1\t2\n", NameRule::Kept).extraColumns,
              (std::vector<std::string>{"rt", "block"}));
    EXPECT_THROW(ReadConditions("name\tsession\na\t1\n", NameRule::Kept), TableError);
}

// A balanced start may not put a comparison bar below 1 pixel (a negative length
// paints as its absolute value, so a step up would shorten the bar) nor past the
// 32-bit range; a condition without a length starts from the window's.
TEST(CheckStartRule, RefusesStartsBelowOnePixelOrBeyondTheRange) {
    struct Case {
        const char* table;
        StartRule rule;
        std::size_t line;  // 0: accepted
        const char* problem;
    };
    const Case cases[] = {
        {"name\tlength\nok\t80\nshort\t30\n", {true, 10, 40}, 3,
         "with --start balanced:10..40, condition 'short' (length 30) could start a comparison bar at -10 pixels; "
         "a bar must be at least 1 pixel long, so the length must be at least 41"},
        {"name\tlength\na\t$29\n", {true, 1, 41}, 2, "(length 41) could start a comparison bar at 0 pixels"},
        {"name\tlength\na\t41\n", {true, 1, 40}, 0, ""},
        {"name\tlength\na\t1\n", {}, 0, ""},  // "same" starts at the length itself
        {"name\tkind\na\t1\n", {true, 5, 100}, 2,
         "condition 'a' (length 100, the window's default) could start a comparison bar at 0 pixels"},
        {"name\tkind\na\t1\n", {true, 5, 99}, 0, ""},
        {"name\tlength\na\t2147483637\n", {true, 10, 10}, 0, ""},
        {"name\tlength\na\t2147483637\n", {true, 10, 11}, 2,
         "condition 'a' (length 2147483637) could start a comparison bar at 2147483648 pixels, beyond 2147483647"},
    };
    for (const Case& c : cases) {
        const Conditions conditions = ReadConditions(c.table);
        try {
            CheckStartRule(conditions, c.rule);
            EXPECT_EQ(c.line, 0u) << c.table << " accepted";
        } catch (const TableError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.table;
            EXPECT_NE(c.line, 0u) << e.what();
            EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.Problem();
        }
    }
}

TEST(ReadConditions, ABadValueCarriesItsTextAndTheWindowsMessage) {
    try {
        ReadConditions("name\tdiameter\na\tabc\n");
        FAIL() << "accepted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Text(), "abc");
        EXPECT_EQ(e.BoxText(), "'abc' は整数ではありません.");
    }
}

}  // namespace
}  // namespace ponzo::session
