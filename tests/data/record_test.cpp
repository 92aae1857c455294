// The data file's columns and rows: the header in its order, a record's fields under
// their columns, and the row reader's checks of what it reads back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/csv.h"
#include "data/record.h"
#include "data/rows.h"

namespace ponzo::data {
namespace {

// The record the tests below write and read back. With the length text "$50" counting as 80, its
// settings 90 and 75 give the errors 10 and -5 that RowFields is expected to derive.
TrialRecord Sample() {
    TrialRecord r;
    r.participant = "P01";
    r.session = 2;
    r.trial = 3;
    r.repetition = 1;
    r.condition = "short";
    // The comma in the second extra forces that field into quotes when the line is written. Tests
    // that use this record as it stands need two extra columns in their header.
    r.extras = {"block 1", "yes,really"};
    r.parameters = {"1", "100", "0", "255", "$50", "170", "250"};
    r.upperStart = 85;
    r.lowerStart = 70;
    r.upperSetting = 90;
    r.lowerSetting = 75;
    r.upperSteps = 5;
    r.lowerSteps = 7;
    r.revealed = true;
    r.durationMs = 1234;
    r.endedBy = EndedBy::Kind;
    r.localTime = "2026-12-15T14:03:22.517+09:00";
    return r;
}

// Pairs fields with column names by position. A row with too few fields throws through at(), while
// surplus fields go unnoticed and a repeated name would keep its last value.
std::map<std::string, std::string> ByName(const std::vector<std::string>& columns, const std::vector<std::string>& f) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < columns.size(); ++i) row[columns[i]] = f.at(i);
    return row;
}

TEST(DataColumns, LeadingColumnsExtrasParametersResults) {
    const auto columns = DataColumns({"block", "practice"});
    ASSERT_EQ(columns.size(), kColumnCount + 2);
    EXPECT_EQ(columns.front(), NameOf(Column::Participant));
    EXPECT_EQ(columns[Index(Column::Condition)], NameOf(Column::Condition));
    EXPECT_EQ(columns[Index(Column::Condition) + 1], "block");
    // Two extras stand between the condition and the parameters, so the first parameter comes
    // three places after the condition, not one.
    EXPECT_EQ(columns[Index(Column::Condition) + 3], kParameters[0].column);
    EXPECT_EQ(columns.back(), NameOf(Column::LocalTime));
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        EXPECT_EQ(NameOf(ColumnOf(static_cast<Parameter>(p))), kParameters[p].column);
    // The position of a name in kColumnNames must equal its enum value. Reordering one without the
    // other would file values under the wrong column.
    for (std::size_t k = 0; k < kColumnCount; ++k) EXPECT_EQ(ColumnNamed(kColumnNames[k]), static_cast<Column>(k));
    EXPECT_FALSE(IsFixedColumn("block"));
    // The files written so far have exactly this header: a change here breaks every lab's files.
    EXPECT_EQ(CsvLine(DataColumns({})),
              "participant,session,trial,repetition,condition,kind,diameter,inducer_grey,background_grey,length,"
              "upper_row,lower_row,upper_start,lower_start,upper_setting,lower_setting,upper_error,lower_error,"
              "upper_steps,lower_steps,revealed,duration_ms,ended_by,local_time\n");
}

TEST(RowFields, EachValueUnderItsColumn) {
    TrialRecord r = Sample();
    auto row = ByName(DataColumns({"block", "practice"}), RowFields(r));
    EXPECT_EQ(row[std::string(NameOf(Column::Length))], "80");  // the value the painting read, not the text
    EXPECT_EQ(row[std::string(NameOf(Column::UpperError))], "10");
    EXPECT_EQ(row[std::string(NameOf(Column::LowerError))], "-5");
    EXPECT_EQ(row[std::string(NameOf(Column::Revealed))], "1");
    EXPECT_EQ(row[std::string(NameOf(Column::EndedBy))], "kind");
    EXPECT_EQ(row["practice"], "yes,really");
    // The 38 characters run from the participant through the quoted extra to the first parameter,
    // so they pin the place of the extras and the quoting of a comma.
    EXPECT_EQ(RowLine(r).substr(0, 38), "P01,2,3,1,short,block 1,\"yes,really\",1");

    // A length that cannot be read is still written as it was, so the row keeps the evidence, but
    // the errors derived from it stay empty.
    r.parameters[static_cast<std::size_t>(Parameter::Length)] = "abc";  // by hand: a field that held no integer
    row = ByName(DataColumns({"block", "practice"}), RowFields(r));
    EXPECT_EQ(row[std::string(NameOf(Column::Length))], "abc");
    EXPECT_EQ(row[std::string(NameOf(Column::UpperError))], "") << "no error without a test length";
}

// Each ending's name must parse back to the same ending. Matching is case-sensitive, and the
// joined list is the text that the refusal of an unknown ending quotes.
TEST(EndedBy, NamesReadBack) {
    for (const EndedBy how : kEndings) EXPECT_EQ(ParseEndedBy(EndedByName(how)), how);
    EXPECT_EQ(ParseEndedBy("Button"), std::nullopt);
    EXPECT_EQ(EndedByNames(), "button, background, kind, closed");
}

// The header in another order and with the extras elsewhere still reads by name.
TEST(RowReader, FindsColumnsByNameWhereverTheyStand) {
    std::vector<std::string> header = DataColumns({"block"});
    // Exchanges the participant and local_time columns. The fields get the same exchange below, so
    // a reader going by position would return the time as the participant.
    std::swap(header.front(), header.back());
    std::string text = CsvLine(header);
    std::vector<std::string> fields = RowFields(Sample());
    // Drops "yes,really", the second extra, two places after the condition. Without this the row
    // would have one field more than the header, which names just "block".
    fields.erase(fields.begin() + Index(Column::Condition) + 2);  // one extra column only
    std::swap(fields.front(), fields.back());
    text += CsvLine(fields);
    RowReader rows(TextSource(text));
    EXPECT_EQ(rows.ExtraColumns(), std::vector<std::string>{"block"});
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows[Column::Participant], "P01");
    EXPECT_EQ(rows[Column::LocalTime], Sample().localTime);
    EXPECT_EQ(rows.Extra(0), "block 1");
    EXPECT_FALSE(rows.Next());
}

// One damaged field: the column to overwrite in a good row, the text to put there, and a part of
// the message that reading it must give.
struct BadRow {
    const char* name;
    Column column;
    const char* value;
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BadRow& c, std::ostream* os) { *os << c.name; }

// Each value breaks one rule while the rest of the row stays good. 2147483648 is 2^31, one past
// the largest 32-bit signed integer, and the lower error 4 contradicts 75 - 80 = -5.
const BadRow kBadRows[] = {
    {"SessionNoInteger", Column::Session, "1.5", "the session '1.5' is no integer"},
    {"SettingBeyond32Bits", Column::UpperSetting, "2147483648", "the upper_setting '2147483648' is no integer"},
    {"ErrorNotSettingMinusLength", Column::LowerError, "4", "the lower_error '4' is not the setting minus the length"},
    {"RevealedTwo", Column::Revealed, "2", "the revealed '2' is no integer from 0 to 1"},
    {"UnknownEnd", Column::EndedBy, "timeout", "the ended_by 'timeout' is none of button, background, kind, closed"},
};

class ReadRecordRefuses : public testing::TestWithParam<BadRow> {};

TEST_P(ReadRecordRefuses, AFieldTheWriterNeverWrites) {
    std::vector<std::string> fields = RowFields(Sample());
    // Index counts the fixed columns alone, so those from the first parameter on shift by the two
    // extras: session stays at 1, while upper_setting moves from 14 to 16.
    fields[Index(GetParam().column) + (GetParam().column >= kFirstParameterColumn ? 2 : 0)] = GetParam().value;
    const std::string text = CsvLine(DataColumns({"block", "practice"})) + CsvLine(fields);
    RowReader rows(TextSource(text));
    // The row has the right number of fields, so Next accepts it. The bad value comes to light
    // when ReadRecord interprets the fields.
    ASSERT_TRUE(rows.Next());
    try {
        ReadRecord(rows);
        FAIL() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_NE(std::string(e.what()).find(GetParam().problem), std::string::npos) << e.what();
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ReadRecordRefuses, testing::ValuesIn(kBadRows),
                         [](const auto& test) { return test.param.name; });

// The constructor reads and checks the header, so each case must throw before any call of Next.
// The last text has no line end, and that is reported ahead of its missing columns.
TEST(RowReader, RefusesAHeaderWithoutAColumnOrWithOneTwice) {
    std::vector<std::string> withoutFirst = DataColumns({});
    withoutFirst.erase(withoutFirst.begin());
    const std::pair<std::string, const char*> cases[] = {
        {"name,length\n", "no ponzo data file"},
        {CsvLine(DataColumns({std::string(NameOf(Column::Trial))})), "the column 'trial' appears twice"},
        {CsvLine(withoutFirst), "no column 'participant'"},
        {"", "an empty file"},
        {"participant,ses", "the header line is cut short"},
    };
    for (const auto& [text, problem] : cases) {
        try {
            RowReader rows(TextSource(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ponzo::data

// The summaries are written without std::to_chars (whose tables the browser's module
// would carry), so they are held to it: ties at the fifth decimal (k / 32), values
// just either side of a rounding edge, negative ones that round to nothing, huge,
// tiny and subnormal ones, and a seeded sweep of bit patterns.
TEST(SummaryText, EqualsToCharsFixedFour) {
    // The expected text comes from std::to_chars, with a negative zero folded into "0.0000". The
    // buffer must hold the largest doubles in fixed notation: 1.7e308 takes 309 digits before the
    // point.
    const auto reference = [](double v) {
        char buffer[400];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
        std::string text(buffer, end);
        return text == "-0.0000" ? std::string("0.0000") : text;
    };
    std::vector<double> values{0.0,     -0.0,        0.00005,   -0.00005, 0.03125,  0.09375, -0.03125, 12.34565,
                               1e-300,  -1e-310,     1e15,      -3e19,    1.7e308,  0.5,     2.5e-5,   7.5e-5,
                               399.99995, -29.99995, std::numeric_limits<double>::denorm_min()};
    // These quotients are exact in binary, so odd k gives true ties, which go to the even digit:
    // 0.03125 becomes 0.0312 and 0.09375 becomes 0.0938.
    for (int k = -200; k <= 200; ++k) values.push_back(k / 32.0);
    for (int k = 0; k < 100; ++k) {
        // Odd multiples of 0.00005 are the rounding edges: 0.00005, 0.00015 and so on up to
        // 0.00995. All lie between 0 and 1, so the two nextafter calls step to the neighbours
        // below and above.
        const double edge = (2 * k + 1) / 20000.0;
        values.push_back(std::nextafter(edge, 0.0));
        values.push_back(std::nextafter(edge, 1.0));
    }
    // A fixed start makes the sweep repeat the same values on each run. The unsigned
    // multiplication wraps modulo 2^64, which is well defined.
    std::uint64_t state = 20270103;
    for (int k = 0; k < 20000; ++k) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Exponents from about 2^-30 to 2^70, either sign.
        const std::uint64_t exponent = 993 + (state >> 33) % 100;
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which is then
        // filled with 993 to 1092. That range stays below 2047, so no infinity or NaN arises.
        values.push_back(std::bit_cast<double>((state & 0x800FFFFFFFFFFFFFu) | exponent << 52));
    }
    // The bit pattern is printed on failure because it identifies the exact double, which a
    // rounded decimal might not.
    for (const double v : values) EXPECT_EQ(ponzo::data::SummaryText(v), reference(v)) << std::bit_cast<std::uint64_t>(v);
    EXPECT_EQ(ponzo::data::SummaryText(std::numeric_limits<double>::infinity()), "inf");
}
