#include <QApplication>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/error_box.h"
#include "app/fonts.h"
#include "app/form.h"
#include "app/icons.h"
#include "app/participant_dialog.h"
#include "core/error_text.h"
#include "window/window_program.h"

namespace {

using namespace ponzo;

// Qt's own options, which QApplication takes out of the command line.
constexpr ToolkitOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true}, {"qmljsdebugger", false},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<QApplication> app;
    MessageErrorBox errorBox;
    WindowSteps<Form1> steps{.sessionUi = QtSessionStartUi(), .box = &errorBox};
    steps.openDisplay = [&] {
        app.emplace(argc, argv);
        // The title comes from the executable's own name; it captions the error box
        // and names the program to the desktop.
        const std::string title =
            ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
        QApplication::setApplicationName(QString::fromStdString(title));
        QApplication::setWindowIcon(ProgramIcon());
        UseWindowFontForApplication();
        return title;
    };
    steps.makeForm = [&errorBox](const std::string&) {
        auto form = std::make_unique<Form1>();
        errorBox.SetOwner(form.get());
        return form;
    };
    steps.run = [](Form1& form) {
        form.show();
        return QApplication::exec();
    };
    // Qt's own options are left to it; ours are read before it opens the display.
    const std::vector<std::string_view> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunWindowProgram(WithoutToolkitOptions(raw, kQtOptions), steps);
}
