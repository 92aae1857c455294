#include "report/gui.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <filesystem>
#include <memory>
#include <system_error>

#include "report/plot.h"
#include "report/table.h"
#include "report/window.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kProgram = "ponzo-report";

bool WriteOutputs(const Summary& summary, const std::string& folder, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        err << kProgram << ": cannot create folder '" << folder << "': " << ec.message() << '\n';
        return false;
    }
    const QDir dir(QString::fromStdString(folder));
    try {
        const std::string csv = SummaryCsv(summary);
        QSaveFile file(dir.filePath("summary.csv"));
        if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) !=
                                                     static_cast<qint64>(csv.size()) || !file.commit())
            throw std::runtime_error("cannot write '" + dir.filePath("summary.csv").toStdString() +
                                     "': " + file.errorString().toStdString());
        const PlotData plot = MakePlotData(summary);
        WritePlotSvg(dir.filePath("summary.svg"), plot);
        WritePlotPng(dir.filePath("summary.png"), plot);
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << '\n';
        return false;
    }
    out << "wrote " << (fs::path(folder) / "summary.csv").string() << ", summary.svg, summary.png\n";
    return true;
}

}  // namespace

int RunGui(const GuiRequest& request) {
    const ReportCommand& command = *request.command;
    // Files need fonts but no display; only the window needs a real platform.
    // Qt sets the C locale from the environment here; every number drawn or written
    // from now on is formatted without it (FormatNumber).
    std::unique_ptr<QCoreApplication> app;
    if (command.show) {
        app = std::make_unique<QApplication>(*request.argc, request.argv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(*request.argc, request.argv);
    }
    if (command.outFolder && !WriteOutputs(*request.summary, *command.outFolder, *request.out, *request.err))
        return kReportBadInput;
    request.out->flush();
    if (command.show) {
        const auto window = MakeReportWindow(*request.summary);
        window->show();
        QApplication::exec();
    }
    return kReportOk;
}

}  // namespace ponzo::report

// The module's one exported symbol, looked up by name (kGuiEntry).
extern "C" __attribute__((visibility("default"))) int ponzo_report_gui(const ponzo::report::GuiRequest* request) {
    return ponzo::report::RunGui(*request);
}
