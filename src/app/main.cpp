#include <QApplication>
#include <QFileInfo>
#include <string_view>
#include <vector>

#include "app/error_box.h"
#include "app/fonts.h"
#include "app/form.h"
#include "app/icons.h"
#include "app/participant_dialog.h"
#include "core/error_text.h"
#include "window/guard.h"
#include "window/session_start.h"
#include "window/texts.h"

namespace {

// Qt's own options, which QApplication takes out of the command line.
constexpr ponzo::ToolkitOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true}, {"qmljsdebugger", false},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

}  // namespace

int main(int argc, char** argv) {
    // The session options are read before the display is opened, so help, version
    // and a bad table or command line need none; Qt's own are left to it.
    const std::vector<std::string_view> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    ponzo::SessionRequest request = ponzo::ReadSessionRequest(ponzo::WithoutToolkitOptions(raw, kQtOptions), true);
    if (request.exitStatus) return *request.exitStatus;
    ponzo::SetWindowLanguage(request.options.english ? ponzo::Language::English : ponzo::Language::Japanese);

    QApplication app(argc, argv);
    // The title comes from the executable's own name; it captions the error box
    // and names the program to the desktop.
    const std::string title =
        ponzo::ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    QApplication::setApplicationName(QString::fromStdString(title));
    QApplication::setWindowIcon(ponzo::ProgramIcon());

    ponzo::UseWindowFontForApplication();

    // Without session options the window runs as always and records nothing.
    const ponzo::SessionStart start = ponzo::StartSession(request, ponzo::QtSessionStartUi());
    if (start.exitStatus) return *start.exitStatus;

    ponzo::MessageErrorBox errorBox;
    ponzo::InstallErrorBox(&errorBox, title);
    ponzo::Form1 form;
    errorBox.SetOwner(&form);
    ponzo::SetAfterHandler([&form] { form.UpdateViews(); });
    if (start.session) form.AttachSession(*start.session);
    form.RunFormCreate();
    form.show();
    return QApplication::exec();
}
