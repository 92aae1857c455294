#pragma once
// The command line of ponzo-render. Parameter values are kept as the texts typed,
// exactly as the window's fields hold them, so the painters convert them.
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ponzo::cli {

struct RenderParameters {
    std::string kind = "0";  // 0 subjective contour, 1 solid line, other: no figure
    std::string diameter = "100";
    std::string inducerGrey = "0";
    std::string backgroundGrey = "255";
    std::string length = "100";  // the test bars
    std::string upperRow = "170";
    std::string lowerRow = "250";
    std::string upperComparison = "100";
    std::string lowerComparison = "100";
    friend bool operator==(const RenderParameters&, const RenderParameters&) = default;
};

struct ParameterOption {
    std::string_view name;  // the option without its dashes, and the table column
    std::string RenderParameters::*text;
    std::string_view help;
};

// Every parameter, in the order the window reads its fields: the test bar length and
// rows, then the test figure's fields, then the comparison's spinners. The first bad
// value in this order is the one reported.
inline constexpr std::array<ParameterOption, 9> kParameterOptions{{
    {"length", &RenderParameters::length, "length of the test bars"},
    {"upper-row", &RenderParameters::upperRow, "row of the upper bar"},
    {"lower-row", &RenderParameters::lowerRow, "row of the lower bar"},
    {"diameter", &RenderParameters::diameter, "diameter of the notched discs"},
    {"inducer-grey", &RenderParameters::inducerGrey, "grey level of the discs or outline"},
    {"background-grey", &RenderParameters::backgroundGrey, "grey level of the background"},
    {"kind", &RenderParameters::kind, "test figure: 0 subjective contour, 1 solid line, any other integer none"},
    {"upper-comparison", &RenderParameters::upperComparison, "length of the upper comparison bar"},
    {"lower-comparison", &RenderParameters::lowerComparison, "length of the lower comparison bar"},
}};

const ParameterOption* FindParameterOption(std::string_view name);

// Raises EConvertError for the first value, in kParameterOptions order, that is no
// integer in the parameter-field syntax.
void ValidateParameters(const RenderParameters& parameters);

// A malformed command line; the message is one line of English without a newline.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    RenderParameters parameters;
    std::optional<std::string> testPath;        // as typed, mapped as the window maps it
    std::optional<std::string> comparisonPath;
    std::optional<std::string> batchTable;
    std::optional<std::string> outFolder;
    bool help = false;
    bool version = false;
};

// The arguments after the program name. Accepts "--opt VALUE" and "--opt=VALUE"; a
// repeated option keeps its last value. Raises UsageError for an unknown option, a
// missing value and any combination that asks for no output or for two kinds of it.
// Values are not converted here.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string UsageText();    // for --help
std::string VersionText();  // for --version, one line with its newline

}  // namespace ponzo::cli
