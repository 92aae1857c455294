#pragma once
// The command line of ponzo-report.
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::report {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReportCommand {
    std::vector<std::string> inputs;  // files and folders, as typed
    std::optional<std::string> outFolder;
    std::optional<double> pixelPitchMm;
    std::optional<double> distanceCm;
    bool show = false;
    bool help = false;
    bool version = false;
};

// The arguments after the program name; "--opt VALUE" and "--opt=VALUE" alike, "--"
// ends the options. Raises UsageError.
ReportCommand ParseReportCommand(std::span<const std::string_view> args);

std::string ReportUsageText();
std::string ReportVersionText();

inline constexpr int kReportOk = 0;
inline constexpr int kReportBadInput = 1;  // a data file, or writing the results
inline constexpr int kReportUsage = 2;

}  // namespace ponzo::report
