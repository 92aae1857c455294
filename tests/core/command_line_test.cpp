// The one option splitter of ponzo, ponzo-render and ponzo-report: what it splits
// and what it refuses, with the messages all three print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace ponzo {
namespace {

constexpr OptionSpec kKnown[] = {{"out", true}, {"length", true}, {"show", false}};
using Args = std::vector<std::string_view>;

// Options as name=value (flags as the name alone), then the operands after "|".
std::string Split(const Args& args, Operands operands = Operands::Allowed) {
    const SplitCommandLine line = SplitArguments(args, kKnown, operands);
    std::string text;
    for (const GivenOption& o : line.options)
        text += std::string(o.name) + (o.hasValue ? "=" + std::string(o.value) : "") + " ";
    text += "|";
    for (const std::string_view operand : line.operands) text += " " + std::string(operand);
    return text;
}

TEST(SplitArguments, TakesEveryFormInOrder) {
    const std::pair<Args, const char*> cases[] = {
        {{}, "|"},
        {{"--out", "d", "--length=5", "--show"}, "out=d length=5 show |"},
        {{"--length", "-5", "--out="}, "length=-5 out= |"},        // a value may look like an option or be empty
        {{"--out", "--show"}, "out=--show |"},                     // the next argument is the value
        {{"--out=a=b"}, "out=a=b |"},                              // only the first '=' splits
        {{"--out", "a", "--out", "b"}, "out=a out=b |"},           // repeats kept, in order
        {{"f1", "--show", "f2", "-"}, "show | f1 f2 -"},           // operands anywhere; "-" is one
        {{"--show", "--", "--out", "-x", "--"}, "show | --out -x --"},  // "--" ends the options
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(Split(args), expected);
}

TEST(SplitArguments, RefusesWithOneSetOfMessages) {
    const std::pair<Args, const char*> cases[] = {
        {{"--colour", "1"}, "unknown option '--colour'"},
        {{"--colour=red"}, "unknown option '--colour'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--sh"}, "unknown option '--sh'"},  // no abbreviations
        {{"--out"}, "option '--out' needs a value"},
        {{"--show=yes"}, "option '--show' takes no value"},
        {{"--show="}, "option '--show' takes no value"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--", "f"}, "unexpected argument 'f'"},
        {{"--out\x1b[2J"}, "unknown option '--out?[2J'"},  // control characters masked
    };
    for (const auto& [args, message] : cases) {
        try {
            Split(args, Operands::Refused);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_EQ(Split({"stray"}, Operands::Allowed), "| stray");
}

TEST(SplitArguments, NonEmptyValueAndTheUsageText) {
    const SplitCommandLine line = SplitArguments(Args{"--out=", "--length", "7"}, kKnown, Operands::Refused);
    try {
        NonEmptyValue(line.options[0]);
        ADD_FAILURE() << "an empty value passed";
    } catch (const UsageError& e) {
        EXPECT_STREQ(e.what(), "option '--out' needs a non-empty value");
    }
    EXPECT_EQ(NonEmptyValue(line.options[1]), "7");
    EXPECT_EQ(UsageErrorText("ponzo-report", "no data file or folder given"),
              "ponzo-report: no data file or folder given\nTry 'ponzo-report --help'.\n");
}

}  // namespace
}  // namespace ponzo
