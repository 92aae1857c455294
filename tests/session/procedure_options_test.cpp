// --procedure, --trials and --range: their values, their defaults, and the messages
// for what they refuse, on their own and against a conditions table.
#include <gtest/gtest.h>

#include <string>

#include "core/command_line.h"
#include "core/parameter_table.h"
#include "session/conditions.h"
#include "session/option_values.h"

namespace ponzo::session {
namespace {

// These tests follow the options through three stages. TakeProcedureOption turns one name and
// value into a field, CheckProcedureOptions judges the combination, and CheckRange sets the range
// against the bar lengths of a conditions table. Take feeds its pairs in order to one object that
// starts from the defaults, and lets a UsageError through to the caller. The refusal tests compare
// whole messages, so a change of wording must be made here too.
ProcedureOptions Take(std::initializer_list<std::pair<const char*, const char*>> given) {
    ProcedureOptions o;
    for (const auto& [name, value] : given) TakeProcedureOption(o, name, value);
    return o;
}

TEST(ProcedureOptions, TakesTheValuesAndKeepsTheDefaults) {
    const ProcedureOptions defaults;
    EXPECT_EQ(defaults.procedure, ProcedureKind::Adjust);
    EXPECT_EQ(defaults.trials, 40);
    EXPECT_EQ(defaults.range, (DRange{-30, 30}));
    EXPECT_EQ(Take({}), defaults);

    // Both numbers sit on their limits: 1000 is the most trials accepted, and 0 - (-399) = 399 is
    // the widest range.
    const ProcedureOptions o = Take({{"procedure", "forced-choice"}, {"trials", "1000"}, {"range", "-399..0"}});
    EXPECT_EQ(o.procedure, ProcedureKind::ForcedChoice);
    EXPECT_EQ(o.trials, 1000);
    EXPECT_EQ(o.range, (DRange{-399, 0}));
    EXPECT_NO_THROW(CheckProcedureOptions(o));
    EXPECT_EQ(Take({{"range", "-5..12"}}).range, (DRange{-5, 12}));
    EXPECT_EQ(Take({{"procedure", "adjust"}}).procedure, ProcedureKind::Adjust);
    EXPECT_EQ(RangeText(DRange{-30, 30}), "-30..30");
    EXPECT_STREQ(ProcedureName(ProcedureKind::ForcedChoice), "forced-choice");
}

TEST(ProcedureOptions, RefusesBadValuesWithTheirMessages) {
    const char* const kShape = "is not MIN..MAX in whole pixels, such as -30..30";
    // The number cases lie just outside their limits: 0 and 1001 trials around 1 to 1000, and
    // -200..200, which spans 400 where 399 is the most. 5..5 shows that an empty range is refused
    // as well as a reversed one.
    const struct {
        const char* name;
        const char* value;
        // A std::string, so that the comparison with e.what() is by content and not by pointer.
        std::string message;
    } cases[] = {
        {"procedure", "staircase", "option '--procedure': 'staircase' is not adjust or forced-choice"},
        {"procedure", "Adjust", "option '--procedure': 'Adjust' is not adjust or forced-choice"},
        {"trials", "0", "option '--trials': '0' is not a number of trials per condition and bar from 1 to 1000"},
        {"trials", "1001", "option '--trials': '1001' is not a number of trials per condition and bar from 1 to 1000"},
        {"trials", "-3", "option '--trials': '-3' is not a number of trials per condition and bar from 1 to 1000"},
        {"trials", "4x", "option '--trials': '4x' is not a number of trials per condition and bar from 1 to 1000"},
        {"range", "30", std::string("option '--range': '30' ") + kShape},
        {"range", "-30...30", std::string("option '--range': '-30...30' ") + kShape},
        {"range", "+1..5", std::string("option '--range': '+1..5' ") + kShape},
        {"range", "1..", std::string("option '--range': '1..' ") + kShape},
        {"range", "-..5", std::string("option '--range': '-..5' ") + kShape},
        {"range", "1.5..4", std::string("option '--range': '1.5..4' ") + kShape},
        {"range", "5..5", "option '--range': '5..5' is not a range: MIN must be less than MAX"},
        {"range", "10..-10", "option '--range': '10..-10' is not a range: MIN must be less than MAX"},
        {"range", "-200..200",
         "option '--range': '-200..200' is wider than the raster allows: with bars from 1 to 400 pixels, "
         "MAX - MIN can be at most 399"},
        {"lapse", "0.1", "unknown option '--lapse'"},
    };
    for (const auto& c : cases) {
        ProcedureOptions o;
        // Kept to show that a refusal leaves the whole object as it was, not just the field named.
        const ProcedureOptions before = o;
        try {
            TakeProcedureOption(o, c.name, c.value);
            ADD_FAILURE() << "accepted --" << c.name << " " << c.value;
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(o, before) << "a refused value changed the options";
    }
}

TEST(ProcedureOptions, TrialsAndRangeNeedTheForcedChoiceProcedure) {
    // The first case leaves the procedure at its default, adjust, and the second names it: both
    // must be refused alike.
    for (const auto& o : {Take({{"trials", "20"}}), Take({{"range", "-5..5"}, {"procedure", "adjust"}})}) {
        try {
            CheckProcedureOptions(o);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_STREQ(e.what(), "--trials and --range need --procedure forced-choice");
        }
    }
    // Without --trials or --range either procedure passes, so forced-choice may run on the default
    // 40 trials and -30..30.
    EXPECT_NO_THROW(CheckProcedureOptions(Take({})));
    EXPECT_NO_THROW(CheckProcedureOptions(Take({{"procedure", "forced-choice"}})));
}

TEST(ProcedureOptions, TheRangeMustKeepEveryComparisonBarOnTheRaster) {
    // The lengths make -30..30 fit exactly: 31 - 30 = 1 pixel, the shortest bar, and 370 + 30 =
    // 400 pixels, the raster's width.
    const Conditions table = ReadConditions(
        "name\tlength\n"
        "short\t31\n"
        "long\t370\n");
    EXPECT_NO_THROW(CheckRange(table, DRange{-30, 30}));
    // Each range goes one pixel too far. 31 - 31 = 0, so the length must be at least 1 + 31 = 32;
    // 370 + 31 = 401, so it can be at most 400 - 31 = 369; and the default 100 - 100 = 0 asks for
    // 101.
    const struct {
        std::string text;
        DRange range;
        std::size_t line;
        std::string problem;
    } cases[] = {
        {"name\tlength\nshort\t31\nlong\t370\n", {-31, 0}, 2,
         "with --range -31..0, condition 'short' (length 31) would show a comparison bar of 0 pixels; a bar must "
         "be at least 1 pixel long, so the length must be at least 32"},
        {"name\tlength\nshort\t31\nlong\t370\n", {0, 31}, 3,
         "with --range 0..31, condition 'long' (length 370) would show a comparison bar of 401 pixels, wider than "
         "the 400-pixel raster, so the length must be at most 369"},
        // Without a length column: the window's start-up length of 100.
        {"name\tdiameter\nplain\t80\n", {-100, 20}, 2,
         "with --range -100..20, condition 'plain' (length 100, the window's default) would show a comparison "
         "bar of 0 pixels; a bar must be at least 1 pixel long, so the length must be at least 101"},
    };
    for (const auto& c : cases) {
        try {
            CheckRange(ReadConditions(c.text), c.range);
            ADD_FAILURE() << "accepted: " << c.problem;
        } catch (const TableError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.Problem(), c.problem);
        }
    }
}

}  // namespace
}  // namespace ponzo::session
