#include "report/options.h"

#include <charconv>
#include <cmath>

namespace ponzo::report {
namespace {

double PositiveNumber(std::string_view option, std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        throw UsageError("option '--" + std::string(option) + "' needs a positive number, not '" + std::string(text) +
                         "'");
    return value;
}

}  // namespace

ReportCommand ParseReportCommand(std::span<const std::string_view> args) {
    ReportCommand command;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (!optionsEnded && arg.size() > 1 && arg.front() == '-')
                throw UsageError("unknown option '" + std::string(arg) + "'");
            command.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> value;
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto takeValue = [&]() -> std::string_view {
            if (value) return *value;
            if (i + 1 >= args.size()) throw UsageError("option '--" + std::string(name) + "' needs a value");
            return args[++i];
        };
        auto noValue = [&] {
            if (value) throw UsageError("option '--" + std::string(name) + "' takes no value");
        };
        if (name == "out") {
            const std::string_view folder = takeValue();
            if (folder.empty()) throw UsageError("option '--out' needs a folder");
            command.outFolder = std::string(folder);
        } else if (name == "pixel-pitch") {
            command.pixelPitchMm = PositiveNumber(name, takeValue());
        } else if (name == "distance") {
            command.distanceCm = PositiveNumber(name, takeValue());
        } else if (name == "show") {
            noValue();
            command.show = true;
        } else if (name == "help") {
            noValue();
            command.help = true;
        } else if (name == "version") {
            noValue();
            command.version = true;
        } else {
            throw UsageError("unknown option '--" + std::string(name) + "'");
        }
    }
    if (!command.help && !command.version && command.inputs.empty())
        throw UsageError("no data file or folder given");
    return command;
}

std::string ReportUsageText() {
    return "Usage: ponzo-report [OPTION]... FILE|FOLDER...\n"
           "Summarises ponzo data files: per condition and bar (upper, lower), the mean\n"
           "setting and the mean signed error (setting - test length) in pixels and in % of\n"
           "the test length, with SD, standard error and 95% confidence interval, per\n"
           "participant and pooled over participants. A FOLDER stands for every data file\n"
           "(NAME_sN_YYYYMMDD_HHMMSS.csv) in it.\n"
           "\n"
           "      --out=DIR           also write DIR/summary.csv, summary.svg, summary.png\n"
           "      --show              open a window with the plot and the table\n"
           "      --pixel-pitch=MM    size of one screen pixel in millimetres, for all files\n"
           "                          (default: each session's own, from its JSON file)\n"
           "      --distance=CM       viewing distance in centimetres: errors also in degrees\n"
           "                          of visual angle\n"
           "      --help              show this help and exit\n"
           "      --version           show the version and exit\n"
           "\n"
           "Trials ended by closing the window are left out and counted. Exit status: 0\n"
           "done, 1 a bad data file (nothing summarised) or a failed write, 2 a bad command\n"
           "line.\n";
}

std::string ReportVersionText() { return std::string("ponzo-report ") + PONZO_VERSION + "\n"; }

}  // namespace ponzo::report
