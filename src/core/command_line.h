#pragma once
// How ponzo, ponzo-render and ponzo-report take their arguments, in one place so
// the three agree: "--name", "--name=value" and "--name value"; "--" ends the
// options. A program says which options it knows and whether it takes operands
// (ponzo-report's files); what the options mean stays with each program.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo {

// A malformed command line; the message is one line of English without a newline.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string_view name;  // without its dashes
    bool takesValue;
};

struct GivenOption {
    std::string_view name;   // as its OptionSpec names it
    std::string_view value;  // empty for a flag
    bool hasValue;           // false for a flag

    std::string Dashed() const { return "--" + std::string(name); }
};

struct SplitCommandLine {
    std::vector<GivenOption> options;        // in the order given; repeats kept
    std::vector<std::string_view> operands;  // in the order given
};

enum class Operands { Refused, Allowed };

// Splits the arguments after the program name. An option that takes a value takes
// the next argument whatever it looks like, so "--length -5" works. Raises
// UsageError for an unknown option (any other argument that starts with a dash,
// "-" alone excepted), a missing value, a value given to a flag, and an operand
// where the program takes none. The texts viewed keep pointing into `args`.
SplitCommandLine SplitArguments(std::span<const std::string_view> args, std::span<const OptionSpec> known,
                                Operands operands);

// The option's value; raises UsageError when it is empty.
std::string_view NonEmptyValue(const GivenOption& option);

// What a program writes to standard error for a usage error, ending in a newline.
std::string UsageErrorText(std::string_view program, std::string_view message);

}  // namespace ponzo
