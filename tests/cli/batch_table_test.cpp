// The --batch table reader on its own.
#include <gtest/gtest.h>

#include "cli/batch_table.h"

namespace ponzo::cli {
namespace {

TEST(ReadBatchTable, AcceptsByteOrderMarkCrLfAndTakesMissingColumnsFromDefaults) {
    RenderParameters defaults;
    defaults.length = "80";
    const auto jobs = ReadBatchTable("\xEF\xBB\xBFkind\tname\r\n1\t-a\r\n$FF\tb", defaults);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].name, "-a");
    EXPECT_EQ(jobs[0].line, 2u);
    EXPECT_EQ(jobs[0].parameters.kind, "1");
    EXPECT_EQ(jobs[1].name, "b");
    EXPECT_EQ(jobs[1].parameters.kind, "$FF");
    RenderParameters expected = defaults;
    expected.kind = "$FF";
    EXPECT_EQ(jobs[1].parameters, expected);
}

// Underscore and hyphen spellings name the same parameter, so upper_row beside upper-row is a
// duplicate and throws.
TEST(ReadBatchTable, TakesTheDataFileColumnNamesAndTheOlderHyphenatedOnes) {
    const auto jobs = ReadBatchTable("name\tupper_row\tinducer-grey\tlower_comparison\na\t160\t9\t77\n", {});
    ASSERT_EQ(jobs.size(), 1u);
    RenderParameters expected;
    expected.upperRow = "160";
    expected.inducerGrey = "9";
    expected.lowerComparison = "77";
    EXPECT_EQ(jobs[0].parameters, expected);
    // A further column is a session's; a batch refuses it, and one parameter twice.
    EXPECT_THROW(ReadBatchTable("name\tblock\na\t1\n", {}), BatchTableError);
    EXPECT_THROW(ReadBatchTable("name\tupper_row\tupper-row\na\t1\t2\n", {}), BatchTableError);
}

TEST(ReadBatchTable, OnlyTheLastEmptyLineIsIgnored) {
    EXPECT_EQ(ReadBatchTable("name\na\n", {}).size(), 1u);
    try {
        ReadBatchTable("name\na\n\n", {});
        FAIL() << "a blank row was accepted";
    } catch (const BatchTableError& e) {
        EXPECT_EQ(e.Line(), 3u);
        EXPECT_EQ(e.Problem(), "empty name");
    }
}

// Values are checked while the table is read, so a bad one surfaces before any job exists.
TEST(ReadBatchTable, ABadValueCarriesTheWindowsText) {
    try {
        ReadBatchTable("name\tdiameter\na\tabc\n", {});
        FAIL() << "a bad value was accepted";
    } catch (const BatchTableError& e) {
        EXPECT_EQ(e.Line(), 2u);
        EXPECT_EQ(e.BoxText(), "'abc' は整数ではありません.");
    }
}

TEST(BatchOutputPath, JoinsFolderNameAndSuffix) {
    // A slash is added only where the folder does not already end in one.
    EXPECT_EQ(BatchOutputPath("out", "a", "test"), "out/a-test.bmp");
    EXPECT_EQ(BatchOutputPath("out/", "a", "comparison"), "out/a-comparison.bmp");
}

}  // namespace
}  // namespace ponzo::cli
