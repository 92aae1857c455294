// The names that become part of a file name: one CTest per case of tests/names.tsv,
// the table the browser's test reads too, then the messages and the rule for tables
// kept in a session's file.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameter_table.h"
#include "core/portable_names.h"
#include "names_table.h"  // kNamesTable: tests/names.tsv, built in so the test runs where the tree is out of reach (Wine)

namespace ponzo {
namespace {

struct NameCase {
    std::size_t line = 0;
    std::string text;
    bool participantOk = false;
    bool conditionOk = false;
    std::string fault;  // the table's own fault at this line, if any
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "names.tsv:" << c.line << " '" << c.text << "'"; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The table's text column: \\ is a backslash, \xHH a byte.
std::string Unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
        } else if (text.substr(i, 2) == "\\\\") {
            bytes += '\\';
            ++i;
        } else if (text.substr(i, 2) == "\\x" && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            bytes += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            throw std::invalid_argument("a backslash that is neither \\\\ nor \\xHH");
        }
    }
    return bytes;
}

bool Verdict(std::string_view field) {
    if (field == "ok") return true;
    if (field == "refused") return false;
    throw std::invalid_argument("'" + std::string(field) + "' is neither ok nor refused");
}

std::vector<NameCase> ReadCases() {
    std::vector<NameCase> cases;
    std::string_view rest = kNamesTable;
    bool header = true;
    for (std::size_t line = 1; !rest.empty(); ++line) {
        const auto end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (text.starts_with('#')) continue;
        if (header) {
            header = false;
            continue;
        }
        NameCase c;
        c.line = line;
        try {
            const auto tab1 = text.find('\t');
            const auto tab2 = text.find('\t', tab1 + 1);
            if (tab1 == std::string_view::npos || tab2 == std::string_view::npos ||
                text.find('\t', tab2 + 1) != std::string_view::npos)
                throw std::invalid_argument("not three fields");
            c.text = Unescaped(text.substr(0, tab1));
            c.participantOk = Verdict(text.substr(tab1 + 1, tab2 - tab1 - 1));
            c.conditionOk = Verdict(text.substr(tab2 + 1));
        } catch (const std::invalid_argument& e) {
            c.fault = e.what();
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// Why a table naming a row `name` is refused, or nothing.
std::optional<std::string> TableRefuses(const std::string& name) {
    try {
        ReadParameterTable("name\n" + name + "\n", false);
        return std::nullopt;
    } catch (const TableError& e) {
        return e.what();
    }
}

class NameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRules, TheDesktopAnswersAsTheTableSays) {
    const NameCase& c = GetParam();
    ASSERT_EQ(c.fault, "") << "names.tsv:" << c.line;
    const auto participant = ParticipantProblem(c.text);
    EXPECT_EQ(!participant, c.participantOk) << "as a participant: " << participant.value_or("accepted");
    // Through the reader of conditions and --batch tables, which also wants UTF-8.
    const auto condition = TableRefuses(c.text);
    EXPECT_EQ(!condition, c.conditionOk) << "as a condition: " << condition.value_or("accepted");
}

INSTANTIATE_TEST_SUITE_P(Table, NameRules, ::testing::ValuesIn(ReadCases()),
                         [](const auto& row) { return "line" + std::to_string(row.param.line); });

// The Windows part says what Windows does with the name; each rule keeps its own
// words for the rest.
TEST(NameRules, SayWhatWindowsCannotHold) {
    const std::pair<std::string_view, std::string_view> participants[] = {
        {"a:b", "the participant 'a:b' contains ':', which a file name cannot hold"},
        {"trail.", "the participant 'trail.' ends with '.', which Windows drops from the end of a file name"},
        {"Com1", "the participant 'Com1' is a device name on Windows, which no file can take"},
        {"con.txt", "the participant 'con.txt' starts with 'con', a device name on Windows, which no file can take"},
        {"trail ", "the participant 'trail ' starts or ends with a blank"},
        {".hidden", "the participant '.hidden' starts with '.'"},
    };
    for (const auto& [text, message] : participants) EXPECT_EQ(ParticipantProblem(text), message);
    const std::pair<std::string_view, std::string_view> conditions[] = {
        {"trail ", "name 'trail ' ends with ' ', which Windows drops from the end of a file name"},
        {"LPT9.csv", "name 'LPT9.csv' starts with 'LPT9', a device name on Windows, which no file can take"},
        {"a\x01", "name 'a?' contains a control character"},
        {"../up", "name '../up' contains a folder separator"},
        {"..", "name '..' is not a file name"},
    };
    for (const auto& [text, message] : conditions) EXPECT_EQ(ConditionNameProblem(text), message);
}

// A session's file keeps its table; names refused only since the Windows rules
// still read, so that session resumes. What no version took stays refused.
TEST(NameRules, AKeptTableTakesTheNamesEarlierVersionsTook) {
    const auto table = ReadParameterTable("name\tlength\na.\t80\nCON\t90\na:b\t100\ntrail \t110\n", false,
                                          NameRule::Kept);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].name, "a.");
    EXPECT_EQ(table.rows[3].name, "trail ");
    EXPECT_THROW(ReadParameterTable("name\na.\n", false), TableError);
    for (const char* never : {"a/b", "p\\q", "..", "a\x01"})
        EXPECT_NE(ConditionNameProblem(never, NameRule::Kept), std::nullopt) << never;
}

}  // namespace
}  // namespace ponzo
