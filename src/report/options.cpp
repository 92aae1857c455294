/*
 * Turns the argument list into a ReportCommand, or throws UsageError at the first thing it can't
 * accept. ParseReportCommand lets SplitArguments separate options from operands by a table, then
 * passes each numeric value through a checker that returns it typed or throws, quoting the option
 * and the text. Conditions that span several options wait until the loop has ended, so --help
 * works before or after --show.
 */
#include "report/options.h"

#include <charconv>
#include <cmath>

#include "core/error_text.h"
#include "platform/files.h"
#include "report/summary.h"

namespace ponzo::report {
namespace {

double PositiveNumber(const GivenOption& option) {
    const std::string_view text = option.value;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text: "0.25mm" parses as 0.25 but stops at the m. from_chars
    // also reads "inf" and "nan"; isfinite is what stops nan, since nan <= 0 is false.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        throw UsageError("option " + Quoted(option.Dashed()) + " needs a positive number, not " + Quoted(text));
    return value;
}

int Resamples(const GivenOption& option) {
    const std::string_view text = option.value;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both limits are themselves allowed. "1e3" is refused rather than taken as 1, because integer
    // parsing stops at the e, and a number too large for int sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < kMinBootstrap ||
        value > kMaxBootstrap)
        throw UsageError("option " + Quoted(option.Dashed()) + " needs a whole number of resamples from " +
                         std::to_string(kMinBootstrap) + " to " + std::to_string(kMaxBootstrap) + ", not " +
                         Quoted(text));
    return value;
}

}  // namespace

// Depends on the platform alone, not on withGui, so both callers use it only once withGui is known
// to be false.
std::string WhereTheGuiIs() { return platform::kIsWindows ? "the Linux version" : "a build with Qt"; }

ReportCommand ParseReportCommand(std::span<const std::string_view> args, bool withGui) {
    // The flag says whether the option takes a value. A name added here also needs a branch in the
    // loop below, which silently passes over names it doesn't match.
    static constexpr OptionSpec kKnownOptions[] = {
        {"out", true},   {"pixel-pitch", true}, {"distance", true}, {"bootstrap", true},
        {"show", false}, {"help", false},       {"version", false},
    };
    const SplitCommandLine line = SplitArguments(args, kKnownOptions, Operands::Allowed);
    ReportCommand command;
    command.inputs.assign(line.operands.begin(), line.operands.end());
    // A later use overwrites an earlier one, so distances of 50 and then 60 leave 60. Options not
    // given stay nullopt, which keeps "absent" distinct from any value.
    for (const GivenOption& given : line.options) {
        if (given.name == "out") command.outFolder = std::string(NonEmptyValue(given));
        else if (given.name == "pixel-pitch") command.pixelPitchMm = PositiveNumber(given);
        else if (given.name == "distance") command.distanceCm = PositiveNumber(given);
        else if (given.name == "bootstrap") command.bootstrap = Resamples(given);
        else if (given.name == "show") command.show = true;
        else if (given.name == "help") command.help = true;
        else if (given.name == "version") command.version = true;
    }
    // Help and version need no input, so they skip this check and the next, but a bad value has
    // already thrown: --help --distance=0 is still an error.
    if (!command.help && !command.version && command.inputs.empty())
        throw UsageError("no data file or folder given");
    if (command.show && !withGui && !command.help && !command.version)
        throw UsageError("--show needs " + WhereTheGuiIs() + ": this build has no window");
    return command;
}

std::string ReportUsageText(bool withGui) {
    // The bootstrap figures in this text are typed out, not built from kMinBootstrap, so a changed
    // limit must be carried over by hand.
    std::string text =
           "Usage: ponzo-report [OPTION]... FILE|FOLDER...\n"
           "Summarises ponzo data files: per condition and bar (upper, lower), the mean\n"
           "setting and the mean signed error (setting - test length) in pixels and in % of\n"
           "the test length, with SD, standard error and 95% confidence interval, per\n"
           "participant and pooled over participants. A FOLDER stands for every data file\n"
           "(NAME_sN_YYYYMMDD_HHMMSS.csv) in it, and every .csv that jsPsych saved with\n"
           "ponzo online's trials, which are read with their page's own measures.\n"
           "Forced-choice files: per participant, condition and bar, and pooled, the fit of\n"
           "P(longer) = lambda/2 + (1 - lambda) Phi((d - mu)/sigma) by maximum likelihood:\n"
           "the PSE mu, sigma and the 75% JND with 95% bootstrap intervals, the deviance.\n"
           "\n"
           "      --out=DIR           also write DIR/summary.csv, summary.svg and, on Linux,\n"
           "                          summary.png\n"
           "      --show              open a window with the plot and the table (Linux\n"
           "                          only)\n"
           "      --pixel-pitch=MM    size of one screen pixel in millimetres: replaces the\n"
           "                          sessions' JSON files', fills in where a page measured\n"
           "                          none\n"
           "      --distance=CM       viewing distance in centimetres, where a page measured\n"
           "                          none: errors also in degrees of visual angle\n"
           "      --bootstrap=N       resamples per forced-choice track for the intervals\n"
           "                          (default 1000, at least 200)\n"
           "      --help              show this help and exit\n"
           "      --version           show the version and exit\n"
           "\n"
           "A value follows its option after '=' or as the next argument; '--' ends the\n"
           "options, so that a FILE may start with '-'.\n"
           "\n"
           "Trials ended by closing the window are left out and counted. Exit status: 0\n"
           "done, 1 a bad data file (nothing summarised) or a failed write, 2 a bad command\n"
           "line.\n";
    if (!withGui)
        text += "\nThis build has no window and writes no PNG: --show and summary.png need\n" + WhereTheGuiIs() +
                ".\n";
    return text;
}

// Starting from a std::string makes each + an append; two string literals can't be added.
std::string ReportVersionText() { return std::string("ponzo-report ") + PONZO_VERSION + "\n"; }

}  // namespace ponzo::report
