#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "report/options.h"
#include "report/report.h"

int main(int argc, char** argv) {
    using namespace ponzo::report;
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ReportCommand command;
    try {
        command = ParseReportCommand(args);
    } catch (const UsageError& e) {
        std::cerr << "ponzo-report: " << e.what() << "\nTry 'ponzo-report --help'.\n";
        return kReportUsage;
    }
    if (command.help || command.version) {
        std::cout << (command.help ? ReportUsageText() : ReportVersionText()) << std::flush;
        return std::fflush(stdout) == 0 && std::cout ? kReportOk : kReportBadInput;
    }
    // Files need fonts but no display; only the window needs a real platform.
    std::unique_ptr<QCoreApplication> app;
    auto startGui = [&] {
        if (command.show) {
            app = std::make_unique<QApplication>(argc, argv);
        } else {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
    };
    int status = RunReport(command, std::cout, std::cerr, startGui);
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) status = kReportBadInput;
    return status;
}
