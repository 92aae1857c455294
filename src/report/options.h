#pragma once
// The command line of ponzo-report.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line.h"

namespace ponzo::report {

struct ReportCommand {
    std::vector<std::string> inputs;  // files and folders, as typed
    std::optional<std::string> outFolder;
    std::optional<double> pixelPitchMm;
    std::optional<double> distanceCm;
    std::optional<int> bootstrap;  // resamples per forced-choice track
    bool show = false;
    bool help = false;
    bool version = false;
};

// The arguments after the program name, split as all of ponzo's programs split them;
// every operand is a file or folder. withGui: the build has the module that makes the
// PNG and the --show window (not on Windows, where there is no Qt); without it --show
// is refused. Raises UsageError.
ReportCommand ParseReportCommand(std::span<const std::string_view> args, bool withGui);

std::string ReportUsageText(bool withGui);

// What a build without the module lacks, for messages: "needs " + this.
std::string WhereTheGuiIs();
std::string ReportVersionText();

inline constexpr int kReportOk = 0;
inline constexpr int kReportBadInput = 1;  // a data file, or writing the results
inline constexpr int kReportUsage = 2;
inline constexpr int kReportSomeRefused = 3;  // summarised, but some data files were refused and left out

}  // namespace ponzo::report
