/*
 * Turns the arguments of ponzo-render into a CommandLine and words its help and version texts.
 * ParseCommandLine has SplitArguments check the names against two tables, kParameterOptions and
 * kOtherOptions, then stores each text through a member pointer or a switch. CheckCombination
 * comes last and decides which options may go together. No number is converted here; RunRender has
 * ValidateParameters do that afterwards.
 */
#include "cli/options.h"

#include <algorithm>
#include <filesystem>

#include "core/convert.h"
#include "core/error_text.h"
#include "export/save.h"
#include "platform/files.h"

namespace ponzo::cli {
namespace {

enum class OutputOption { Test, Comparison, Batch, Out, Help, Version };

struct OtherOption {
    std::string_view name;
    OutputOption which;
    bool takesValue;
};

// A new entry needs an enumerator, a larger array size, a case in ParseCommandLine and its own
// OptionLine in UsageText, which does not read this table.
constexpr std::array<OtherOption, 6> kOtherOptions{{
    {"test", OutputOption::Test, true},
    {"comparison", OutputOption::Comparison, true},
    {"batch", OutputOption::Batch, true},
    {"out", OutputOption::Out, true},
    {"help", OutputOption::Help, false},
    {"version", OutputOption::Version, false},
}};

// Every option the command line knows: the parameters, then the others.
constexpr std::array<OptionSpec, kParameterOptions.size() + kOtherOptions.size()> kKnownOptions = [] {
    std::array<OptionSpec, kParameterOptions.size() + kOtherOptions.size()> known{};
    std::size_t n = 0;
    for (const ParameterOption& option : kParameterOptions) known[n++] = {option.name, true};
    for (const OtherOption& option : kOtherOptions) known[n++] = {option.name, option.takesValue};
    return known;
}();

// One option of the help: its name in a column, its text wrapped beside it.
std::string OptionLine(const std::string& option, std::string_view help) {
    constexpr std::size_t kTextColumn = 30, kWidth = 79;
    std::string text = "      --" + option;
    std::size_t lineStart = 0;
    // Six spaces, two dashes and a gap of two leave 20 characters for the option before column 30.
    // A longer one gets a line to itself and the help starts on the next.
    if (text.size() + 2 > kTextColumn) {
        text += '\n';
        lineStart = text.size();
    }
    text.resize(lineStart + kTextColumn, ' ');
    while (!help.empty()) {
        std::size_t take = help.size();
        // The first line has 30 columns used, so 49 remain; the search for a space starts at index
        // 49 because a break there still leaves 49 characters. A word longer than the room runs
        // past the width up to its next space, or to the end of the help.
        if (text.size() - lineStart + take > kWidth) {
            take = help.rfind(' ', kWidth - (text.size() - lineStart));
            if (take == std::string_view::npos || take == 0) take = help.find(' ');
            if (take == std::string_view::npos) take = help.size();
        }
        text += help.substr(0, take);
        help.remove_prefix(take);
        if (!help.empty() && help.front() == ' ') help.remove_prefix(1);
        if (help.empty()) break;
        text += '\n';
        lineStart = text.size();
        text.resize(lineStart + kTextColumn + 2, ' ');
    }
    return text + '\n';
}

// An option not given passes; --test= gives an empty text, for which NonEmptyValue raises
// UsageError.
void RequireNonEmpty(const std::optional<std::string>& value, std::string_view option) {
    if (value) NonEmptyValue({option, *value, true});
}

// Whether two typed paths name one file, as far as the names and links show.
bool SameFile(const std::string& a, const std::string& b) {
    auto resolved = [](const std::string& typed) {
        const std::filesystem::path path = platform::PathFromUtf8(MapTypedPath(typed));
        std::error_code error;
        // weakly_canonical follows links in the part of the path that exists and normalises the
        // rest, so outputs not yet written can be compared: /tmp/./a.bmp and /tmp/a.bmp agree.
        // When it fails, the path is normalised by its text alone.
        const auto canonical = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : canonical;
    };
    return resolved(a) == resolved(b);
}

void CheckCombination(const CommandLine& line) {
    // Help and version skip the checks below, so --help still works beside an option they would
    // refuse, such as an empty --out=.
    if (line.help || line.version) return;
    RequireNonEmpty(line.testPath, "test");
    RequireNonEmpty(line.comparisonPath, "comparison");
    RequireNonEmpty(line.batchTable, "batch");
    RequireNonEmpty(line.outFolder, "out");
    if (line.batchTable) {
        if (line.testPath) throw UsageError("--batch and --test cannot be used together");
        if (line.comparisonPath) throw UsageError("--batch and --comparison cannot be used together");
        if (!line.outFolder) throw UsageError("--batch needs --out DIR");
        return;
    }
    if (line.outFolder) throw UsageError("--out is only for --batch");
    if (!line.testPath && !line.comparisonPath)
        throw UsageError("no output requested (give --test, --comparison or --batch)");
    // The second write would silently replace the first picture.
    if (line.testPath && line.comparisonPath && SameFile(*line.testPath, *line.comparisonPath))
        throw UsageError("--test and --comparison name the same file");
}

// The table's column names, comma separated, in lines of at most 79 characters.
std::string ColumnNames() {
    std::string names = "(";
    std::size_t lineStart = 0;
    for (const ParameterOption& option : kParameterOptions) {
        std::string name(InfoOf(option.id).column);
        if (&option != &kParameterOptions.back()) name += ",";
        if (names.size() > 1) {
            // A space and the name must fit in 78 characters, which keeps the 79th free for the
            // closing bracket: on a line of 70, a piece of 7 still fits and one of 8 starts a new
            // line.
            if (names.size() - lineStart + 1 + name.size() > 78) {
                names += '\n';
                lineStart = names.size();
            } else {
                names += ' ';
            }
        }
        names += name;
    }
    return names + ")";
}

}  // namespace

// The pointer is into a constant with static storage, so it stays valid; null tells
// ParseCommandLine to look in kOtherOptions.
const ParameterOption* FindParameterOption(std::string_view name) {
    for (const ParameterOption& option : kParameterOptions)
        if (option.name == name) return &option;
    return nullptr;
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine line;
    // Looping over a member of the returned temporary keeps the whole result alive until the loop
    // ends. Later options overwrite earlier ones: --test a --test b keeps b.
    for (const GivenOption& given : SplitArguments(args, kKnownOptions, Operands::Refused).options) {
        if (const ParameterOption* parameter = FindParameterOption(given.name)) {
            line.parameters.*parameter->text = std::string(given.value);
            continue;
        }
        // SplitArguments has refused names outside the two tables, and the parameters are ruled
        // out above, so the search finds an entry and its result is used without a check against
        // the end.
        const auto other = std::find_if(kOtherOptions.begin(), kOtherOptions.end(),
                                        [&](const OtherOption& o) { return o.name == given.name; });
        switch (other->which) {
            case OutputOption::Test: line.testPath = std::string(given.value); break;
            case OutputOption::Comparison: line.comparisonPath = std::string(given.value); break;
            case OutputOption::Batch: line.batchTable = std::string(given.value); break;
            case OutputOption::Out: line.outFolder = std::string(given.value); break;
            case OutputOption::Help: line.help = true; break;
            case OutputOption::Version: line.version = true; break;
        }
    }
    // Checked once all options are in, so these rules do not depend on the order in which they
    // were typed.
    CheckCombination(line);
    return line;
}

std::string UsageText() {
    std::string text =
        "Usage: ponzo-render [OPTION]... --test FILE [--comparison FILE]\n"
        "  or:  ponzo-render [OPTION]... --comparison FILE\n"
        "  or:  ponzo-render [OPTION]... --batch TABLE --out DIR\n"
        "Paint the test and comparison stimuli of the ponzo experiment with the\n"
        "window's own code and write them as 400 x 400 24-bit BMP files.\n"
        "\n"
        "Stimulus options, in pixels and grey levels (0 black to 255 white). Each N is\n"
        "read as the window reads its fields: an integer, leading spaces allowed, $ or\n"
        "0x for hexadecimal.\n";
    // The defaults shown come from a fresh RenderParameters, which is also what parsing starts
    // from, so the help follows a changed default.
    const RenderParameters defaults;
    for (const ParameterOption& option : kParameterOptions)
        text += OptionLine(std::string(option.name) + "=N",
                           std::string(option.help) + " (default " + defaults.*option.text + ")");
    text += "\nOutput:\n";
    text += OptionLine("test=FILE", "write the test stimulus to FILE");
    text += OptionLine("comparison=FILE", "write the comparison stimulus to FILE");
    text += OptionLine("batch=TABLE", "write both stimuli for every row of TABLE");
    text += OptionLine("out=DIR", "the folder for --batch, made when missing: each row writes DIR/NAME-test.bmp and "
                                  "DIR/NAME-comparison.bmp");
    text += OptionLine("help", "display this help and exit");
    text += OptionLine("version", "output version information and exit");
    text +=
        "\n"
        "A FILE of the form X:\\... stands for the same path in your home folder, as in\n"
        "the window: c:\\stimulus.bmp is ~/stimulus.bmp. Any other FILE is used as typed.\n"
        "\n"
        "TABLE is tab-separated text. Its first row names the columns: 'name' (required)\n"
        "and any stimulus parameters, by the column names of ponzo's session data file\n";
    text += ColumnNames() + "\n";
    text +=
        "or as the options without their dashes. Each further row is one pair of\n"
        "stimuli; a column left out takes the value given on the command line, or the\n"
        "default.\n"
        "\n"
        "Every value, row and output argument is checked before the first file is\n"
        "written; a bad value is reported with the window's error message.\n"
        "\n"
        "Exit status:\n"
        "  0  if OK,\n"
        "  1  if a file could not be written,\n"
        "  2  if the command line, a value or the table is invalid (nothing is written).\n";
    return text;
}

// PONZO_VERSION must be a macro for a string literal, since the three pieces are joined at compile
// time.
std::string VersionText() { return "ponzo-render " PONZO_VERSION "\n"; }

}  // namespace ponzo::cli
