// The terminal table: display widths, and columns that line up with Japanese names.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "report/summary.h"
#include "report/table.h"

namespace ponzo::report {
namespace {

TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0}, {"abc", 3}, {"実線", 4}, {"主観的輪郭 A", 12}, {"ｶﾀｶﾅ", 4},  // half-width kana: one each
        {"ＡＢ", 4}, {"e\xCC\x81", 1},  // e + combining acute
        {"–", 1}, {"\xFF", 1},           // a stray byte counts one
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

// The display column at which each field of a table line starts.
std::vector<std::size_t> FieldStarts(const std::string& line) {
    std::vector<std::size_t> starts;
    std::size_t column = 0;
    bool inGap = true;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(line[i]);
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        const std::string ch = line.substr(i, len);
        // Two blanks separate columns; a single blank is inside a field ("mean of 2").
        const bool gap = ch == " " && ((i + 1 < line.size() && line[i + 1] == ' ') || inGap);
        if (!gap && inGap) starts.push_back(column);
        inGap = gap;
        column += DisplayWidth(ch);
        i += len;
    }
    return starts;
}

TEST(Table, ColumnsLineUpWithJapaneseConditionNames) {
    Summariser summariser({});
    const std::filesystem::path two = std::filesystem::path(PONZO_REPORT_DATA) / "two";
    summariser.AddFile(two / "p01_s1_20261215_140000.csv");
    summariser.AddFile(two / "p02_s1_20261215_151000.csv");
    std::istringstream table(FormatTable(summariser.Finish()));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(table, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 14u);  // titles, rule, 12 rows
    // The second column (bar) starts at the same display column on every row, and
    // every row ends at the same column (numbers are right-aligned).
    const std::size_t barColumn = FieldStarts(lines[0])[1];
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(FieldStarts(lines[i])[1], barColumn) << lines[i];
        EXPECT_EQ(DisplayWidth(lines[i]), DisplayWidth(lines[1])) << lines[i];
    }
    EXPECT_NE(lines[8].find("実線"), std::string::npos);
}

TEST(Table, NumbersShowTheirSignAndNoNegativeZero) {
    EXPECT_EQ(FormatNumber(6, 2, true), "+6.00");
    EXPECT_EQ(FormatNumber(-0.001, 2, true), "0.00");
    EXPECT_EQ(FormatNumber(-1.005, 1, true), "-1.0");
    EXPECT_EQ(FormatNumber(std::nan(""), 2), "n/a");
}

}  // namespace
}  // namespace ponzo::report
