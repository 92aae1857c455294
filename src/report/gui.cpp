#include "report/gui.h"

#include <QApplication>
#include <QGuiApplication>
#include <memory>

#include "core/error_text.h"
#include "platform/files.h"
#include "report/plot_png.h"
#include "report/window.h"

namespace ponzo::report {
namespace {

constexpr std::string_view kProgram = "ponzo-report";

// The PNG beside summary.csv and summary.svg, whole or not at all.
bool WritePng(const GuiStepRequest& step, std::ostream& out, std::ostream& err) {
    try {
        const std::string png = PlotPng(*step.svg);
        platform::SetLastError(0);
        if (platform::SaveReplacing(step.pngPath, png) != platform::SaveResult::Saved) {
            const int error = platform::LastError();
            throw std::runtime_error("cannot write " + Quoted(step.pngPath) + ": " +
                                     (error != 0 ? platform::ErrorText(error) : "not a file that can be written"));
        }
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << '\n';
        // The other two are written all the same.
        out << step.wrote << '\n';
        return false;
    }
    out << step.wrote << ", summary.png\n";
    return true;
}

}  // namespace

int RunGui(const GuiRequest& request) {
    const GuiStepRequest& step = *request.step;
    // The PNG needs fonts but no display; only the window needs a real platform.
    // Qt sets the C locale from the environment here; every number drawn or written
    // was formatted without it.
    std::unique_ptr<QCoreApplication> app;
    if (step.show) {
        app = std::make_unique<QApplication>(*request.argc, request.argv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(*request.argc, request.argv);
    }
    if (!step.pngPath.empty() && !WritePng(step, *request.out, *request.err)) return kReportBadInput;
    request.out->flush();
    if (step.show) {
        const auto window = MakeReportWindow(*step.summary, *step.svg);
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
