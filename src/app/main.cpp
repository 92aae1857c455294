#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/error_box.h"
#include "app/fonts.h"
#include "app/form.h"
#include "app/icons.h"
#include "app/participant_dialog.h"
#include "app/session_window.h"
#include "core/error_text.h"
#include "window/guard.h"

int main(int argc, char** argv) {
    // The session options are read before the display is opened, so help, version
    // and a bad table or command line need none.
    // Qt's own options (-platform, -style ...) take one dash; only a command line
    // with one of them is read again once Qt has taken them out.
    const std::vector<std::string_view> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool qtOptions =
        std::any_of(raw.begin(), raw.end(), [](std::string_view a) { return a.size() > 1 && a[0] == '-' && a[1] != '-'; });
    ponzo::SessionRequest request = ponzo::ReadSessionRequest(raw, !qtOptions);
    if (request.exitStatus) return *request.exitStatus;

    QApplication app(argc, argv);
    // The title comes from the executable's own name; it captions the error box
    // and names the program to the desktop.
    const std::string title =
        ponzo::ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    QApplication::setApplicationName(QString::fromStdString(title));
    QApplication::setWindowIcon(ponzo::ProgramIcon());

    ponzo::UseWindowFontForApplication();

    // Qt has now taken its own options out of argv; the rest are ours. Without any,
    // the window runs as always and records nothing.
    if (!request.understood) {
        request = ponzo::ReadSessionRequest(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc), true);
        if (request.exitStatus) return *request.exitStatus;
    }
    const ponzo::SessionStart start = ponzo::StartSession(request, ponzo::QtSessionStartUi());
    if (start.exitStatus) return *start.exitStatus;

    ponzo::MessageErrorBox errorBox;
    ponzo::InstallErrorBox(&errorBox, title);
    ponzo::Form1 form;
    errorBox.SetOwner(&form);
    ponzo::SetAfterHandler([&form] { form.UpdateViews(); });
    if (start.session) {
        new ponzo::SessionWindow(form, *start.session, [&form, &title](const std::string& text) {
            QMessageBox box(QMessageBox::Information, QString::fromStdString(title), QString::fromStdString(text),
                            QMessageBox::Ok, &form);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        });
    }
    form.RunFormCreate();
    form.show();
    return QApplication::exec();
}
