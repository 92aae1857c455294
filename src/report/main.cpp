#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "report/gui.h"
#include "report/options.h"
#include "report/report.h"

namespace {

using namespace ponzo::report;

// The PNG and the window are a module beside the program, at the same place relative
// to it in the build tree and when installed, loaded only when asked for: the
// summary, the table and the SVG run without Qt in the process. Empty in a build
// without Qt (Windows), which has no module.
constexpr std::string_view kGuiModule = PONZO_REPORT_GUI_MODULE;

int RunGuiModule(const GuiRequest& request) {
    const std::string module = ponzo::platform::ProgramFolder() + "/" + std::string(kGuiModule);
    std::string why;
    const auto entry = reinterpret_cast<GuiEntry>(ponzo::platform::LoadModuleEntry(module, kGuiEntry, why));
    if (!entry) {
        *request.err << "ponzo-report: cannot load the plot and window module '" << module << "': " << why << '\n';
        return kReportBadInput;
    }
    // Never unloaded: Qt's threads and handlers may outlive the call until exit.
    return entry(&request);
}

}  // namespace

int main(int argc, char** argv) {
    ponzo::platform::UseBinaryStandardStreams();
    const bool withGui = !kGuiModule.empty();
    const std::vector<std::string> given = ponzo::platform::Utf8Arguments(argc, argv);
    const std::vector<std::string_view> args(given.begin() + (argc > 0 ? 1 : 0), given.end());
    ReportCommand command;
    try {
        command = ParseReportCommand(args, withGui);
    } catch (const ponzo::UsageError& e) {
        std::cerr << ponzo::UsageErrorText("ponzo-report", e.what());
        return kReportUsage;
    }
    if (command.help || command.version) {
        std::cout << (command.help ? ReportUsageText(withGui) : ReportVersionText()) << std::flush;
        return std::fflush(stdout) == 0 && std::cout ? kReportOk : kReportBadInput;
    }
    GuiStep gui;
    if (withGui)
        gui = [&](const GuiStepRequest& step) {
            return RunGuiModule({&step, &std::cout, &std::cerr, &argc, argv});
        };
    int status = RunReport(command, std::cout, std::cerr, gui);
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) status = kReportBadInput;
    return status;
}
