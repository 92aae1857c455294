#pragma once
// The command line of ponzo-render. Parameter values are kept as the texts typed,
// exactly as the window's fields hold them, so the painters convert them.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command_line.h"
#include "core/parameters.h"

namespace ponzo::cli {

// Every text starts as the window's field starts.
struct RenderParameters {
    std::string kind = DefaultText(Parameter::Kind);  // 0 subjective contour, 1 solid line, other: no figure
    std::string diameter = DefaultText(Parameter::Diameter);
    std::string inducerGrey = DefaultText(Parameter::InducerGrey);
    std::string backgroundGrey = DefaultText(Parameter::BackgroundGrey);
    std::string length = DefaultText(Parameter::Length);  // the test bars
    std::string upperRow = DefaultText(Parameter::UpperRow);
    std::string lowerRow = DefaultText(Parameter::LowerRow);
    std::string upperComparison = DefaultText(Parameter::UpperComparison);
    std::string lowerComparison = DefaultText(Parameter::LowerComparison);
    friend bool operator==(const RenderParameters&, const RenderParameters&) = default;
};

struct ParameterOption {
    Parameter id;
    std::string RenderParameters::*text;
    std::string_view name;  // the option without its dashes
    std::string_view help;
};

constexpr ParameterOption MakeOption(Parameter id, std::string RenderParameters::*text) {
    return {id, text, InfoOf(id).option, InfoOf(id).meaning};
}

// Every parameter, in the order the window reads its fields: the test bar length and
// rows, then the test figure's fields, then the comparison's spinners. The first bad
// value in this order is the one reported.
inline constexpr std::array<ParameterOption, 9> kParameterOptions{{
    MakeOption(Parameter::Length, &RenderParameters::length),
    MakeOption(Parameter::UpperRow, &RenderParameters::upperRow),
    MakeOption(Parameter::LowerRow, &RenderParameters::lowerRow),
    MakeOption(Parameter::Diameter, &RenderParameters::diameter),
    MakeOption(Parameter::InducerGrey, &RenderParameters::inducerGrey),
    MakeOption(Parameter::BackgroundGrey, &RenderParameters::backgroundGrey),
    MakeOption(Parameter::Kind, &RenderParameters::kind),
    MakeOption(Parameter::UpperComparison, &RenderParameters::upperComparison),
    MakeOption(Parameter::LowerComparison, &RenderParameters::lowerComparison),
}};

constexpr const ParameterOption& OptionFor(Parameter id) {
    for (const ParameterOption& option : kParameterOptions)
        if (option.id == id) return option;
    return kParameterOptions[0];  // unreachable: every parameter has its option
}

const ParameterOption* FindParameterOption(std::string_view name);

struct CommandLine {
    RenderParameters parameters;
    std::optional<std::string> testPath;        // as typed, mapped as the window maps it
    std::optional<std::string> comparisonPath;
    std::optional<std::string> batchTable;
    std::optional<std::string> outFolder;
    bool help = false;
    bool version = false;
};

// The arguments after the program name, split as all of ponzo's programs split them;
// it takes no operands, and a repeated option keeps its last value. Raises UsageError
// for what the splitter refuses, an empty path and any combination that asks for no
// output or for two kinds of it. Values are not converted here.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string UsageText();    // for --help
std::string VersionText();  // for --version, one line with its newline

}  // namespace ponzo::cli
