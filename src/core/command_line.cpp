/*
 * Splits a program's arguments into options and operands against a list of known options, and
 * words the errors. SplitArguments raises UsageError at the first argument it cannot accept, and
 * UsageErrorText turns such a message into the text shown to the user.
 */
#include "core/command_line.h"

#include <algorithm>

#include "core/error_text.h"

namespace ponzo {
namespace {

std::string OptionText(std::string_view dashed) { return "option " + Quoted(dashed); }

}  // namespace

SplitCommandLine SplitArguments(std::span<const std::string_view> args, std::span<const OptionSpec> known,
                                Operands operands) {
    SplitCommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone dash counts as an operand, and so does everything after the first --, even a text
        // that starts with dashes.
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg.front() == '-';
        if (!looksLikeOption) {
            if (operands == Operands::Refused) throw UsageError("unexpected argument " + Quoted(arg));
            line.operands.push_back(arg);
            continue;
        }
        // One dash is no option of ours (Qt's own take one dash and are gone by now).
        if (!arg.starts_with("--")) throw UsageError("unknown option " + Quoted(arg));
        std::string_view name = arg.substr(2);
        std::string_view value;
        bool hasValue = false;
        // Only the first equals sign splits, so --out=a=b gives the name out and the value a=b.
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const auto spec =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        const std::string dashed = "--" + std::string(name);
        if (spec == known.end()) throw UsageError("unknown option " + Quoted(dashed));
        if (!spec->takesValue) {
            if (hasValue) throw UsageError(OptionText(dashed) + " takes no value");
        } else if (!hasValue) {
            if (i + 1 == args.size()) throw UsageError(OptionText(dashed) + " needs a value");
            // The next argument is taken whatever it looks like: --out --help makes --help the
            // value of out. The increment keeps the loop from reading it again.
            value = args[++i];
            hasValue = true;
        }
        // A repeated option is added again, in the order typed, which leaves the choice between
        // its values to the caller.
        line.options.push_back({spec->name, value, hasValue});
    }
    return line;
}

std::string_view NonEmptyValue(const GivenOption& option) {
    if (option.value.empty()) throw UsageError(OptionText(option.Dashed()) + " needs a non-empty value");
    return option.value;
}

std::string UsageErrorText(std::string_view program, std::string_view message) {
    std::string text(program);
    text += ": ";
    text += message;
    text += "\nTry '";
    text += program;
    text += " --help'.\n";
    return text;
}

}  // namespace ponzo
