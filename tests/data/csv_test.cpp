// The data file's CSV reading: quoting, line numbers, records cut short, and the
// faults that must be refused rather than guessed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/csv.h"

namespace ponzo::data {
namespace {

// A source handing out `text` at most `chunk` bytes at a time, so records straddle reads.
CsvReader::Source StringSource(std::string text, std::size_t chunk) {
    // The lambda is not mutable, so it could not advance a position captured by value. Through the
    // shared pointer it can, and copies of the source go on from the same place.
    auto pos = std::make_shared<std::size_t>(0);
    return [text = std::move(text), chunk, pos](char* buffer, std::size_t size) {
        // The smallest of the buffer, the chunk and what is left. At the end of the text this is
        // 0, which tells the reader that the input is over, so chunk itself must not be 0.
        const std::size_t n = std::min({size, chunk, text.size() - *pos});
        std::memcpy(buffer, text.data() + *pos, n);
        *pos += n;
        return n;
    };
}

// The two lists run in parallel: records[i] starts on line lines[i], counted from 1. A cutShort of
// 0 means that the text ended with a complete record.
struct Read {
    std::vector<std::vector<std::string>> records;
    std::vector<long> lines;
    long cutShort = 0;
};

Read ReadAll(const std::string& text, std::size_t chunk) {
    Read read;
    CsvReader reader(StringSource(text, chunk));
    while (reader.Next()) {
        // Copies the fields into strings of their own, so they do not depend on the reader once it
        // moves on.
        read.records.emplace_back(reader.Fields().begin(), reader.Fields().end());
        read.lines.push_back(reader.Line());
    }
    // Asked for only after Next has returned false, since the end of the input is what shows a
    // record to be cut short.
    read.cutShort = reader.CutShortLine();
    return read;
}

using Records = std::vector<std::vector<std::string>>;

struct GoodCase {
    const char* name;
    std::string text;
    Records records;
    std::vector<long> lines;
    long cutShort;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

const GoodCase kGood[] = {
    {"Plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}, 0},
    {"EmptyFields", ",\n,x,\n", {{"", ""}, {"", "x", ""}}, {1, 2}, 0},
    {"QuotedCommaQuoteAndNewline", "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\nnext\n",
     {{"a,b", "say \"hi\"", "two\nlines"}, {"next"}}, {1, 3}, 0},
    {"QuotedCarriageReturn", "\"x\ry\"\n", {{"x\ry"}}, {1}, 0},
    {"Japanese", "実線,主観的輪郭\n", {{"実線", "主観的輪郭"}}, {1}, 0},
    {"LastLineWithoutLineEndIsCutShort", "h\n1\n2", {{"h"}, {"1"}}, {1, 2}, 3},
    {"CutShortInsideQuotes", "h\n\"open\n", {{"h"}}, {1}, 2},
    {"Empty", "", {}, {}, 0},
    // As a file passed through an editor that writes CR-LF; ponzo's resume reads them too.
    {"CrLfLineEnds", "h\r\n1\r\n", {{"h"}, {"1"}}, {1, 2}, 0},
    {"CrLfAfterQuotesAndEmptyFields", "\"a,b\"\r\n,\r\n\"two\r\nlines\"\r\nx\n",
     {{"a,b"}, {"", ""}, {"two\r\nlines"}, {"x"}}, {1, 2, 3, 5}, 0},
    {"CrLfLastLineCutShort", "h\r\n1\r", {{"h"}}, {1}, 2},
};

class CsvGood : public testing::TestWithParam<GoodCase> {};

TEST_P(CsvGood, ReadsTheSameRecordsWhateverTheReadSizes) {
    // One byte at a time splits every CR-LF pair, doubled quote and multi-byte character between
    // reads; three shifts the boundaries; the last is larger than any of the texts.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        const Read read = ReadAll(GetParam().text, chunk);
        EXPECT_EQ(read.records, GetParam().records) << "chunk " << chunk;
        EXPECT_EQ(read.lines, GetParam().lines) << "chunk " << chunk;
        EXPECT_EQ(read.cutShort, GetParam().cutShort) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvGood, testing::ValuesIn(kGood), [](const auto& test) { return test.param.name; });

struct BadCase {
    const char* name;
    std::string text;
    long line;
    const char* problem;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBad[] = {
    {"QuoteInsidePlainField", "h\nab\"c\n", 2, "a quote inside a field"},
    {"TextAfterClosingQuote", "h\n\"ab\"c,d\n", 2, "after a closing quote"},
    {"BareCarriageReturn", "h\n1\r2\n", 2, "carriage return"},
    {"CarriageReturnAfterClosingQuote", "h\n\"a\"\rb\n", 2, "carriage return"},
    {"LineCountedAfterQuotedNewlines", "\"a\nb\"\n\"c\nd\"x\n", 3, "after a closing quote"},
};

class CsvBad : public testing::TestWithParam<BadCase> {};

TEST_P(CsvBad, RefusesWithTheLineTheRecordStartsOn) {
    try {
        ReadAll(GetParam().text, 2);
        FAIL() << "accepted";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.Line(), GetParam().line);
        EXPECT_NE(std::string(e.what()).find(GetParam().problem), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvBad, testing::ValuesIn(kBad), [](const auto& test) { return test.param.name; });

// Resume cuts the file where a last record cut short begins.
TEST(CsvReader, CountsTheBytesOfCompleteRecords) {
    // The last record has a line feed inside quotes, so counting line feeds would not find where
    // the complete records end.
    const std::string whole = CsvLine({"h1", "h2"}) + CsvLine({"a,b", "x\"y"}) + CsvLine({"multi\nline", ""});
    for (const char* tail : {"", "p", "p,q", "\"open", "p,\"q\"\"", "p,", "p\r"}) {
        const std::string text = whole + tail;
        CsvReader reader(TextSource(text));
        int records = 0;
        while (reader.Next()) ++records;
        EXPECT_EQ(records, 3) << tail;
        // The count leaves out the tail even though the reader has already consumed it, so it can
        // serve as the length to cut the file to.
        EXPECT_EQ(reader.CompleteBytes(), whole.size()) << tail;
        EXPECT_EQ(reader.CutShortLine() != 0, *tail != '\0') << tail;
    }
}

TEST(CsvField, QuotesExactlyWhatNeedsIt) {
    // A comma, a quote, a line feed or a carriage return calls for quotes, and a quote inside is
    // doubled. Blanks at the ends do not.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
        {" spaced ", " spaced "}, {"試行", "試行"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
    EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\n");

    std::string line;
    for (const char* field : {"plain", "a,b", "say \"x\"", "a\nb", "実線"}) {
        // An empty line stands for "no field yet". This works because the first field here is not
        // empty; an empty one would lose its comma.
        if (!line.empty()) line += ',';
        AppendCsvField(line, field);
    }
    EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"x\"\"\",\"a\nb\",実線");
    // What is written reads back the same.
    const Read read = ReadAll(line + "\n", 4);
    // Must stop the test on failure, as the next line indexes the first record.
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0], (std::vector<std::string>{"plain", "a,b", "say \"x\"", "a\nb", "実線"}));
}

}  // namespace
}  // namespace ponzo::data
