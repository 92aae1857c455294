#include <QApplication>
#include <QFileInfo>

#include "app/error_box.h"
#include "app/fonts.h"
#include "app/form.h"
#include "app/guard.h"
#include "app/icons.h"
#include "core/error_text.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The title comes from the executable's own name; it captions the error box
    // and names the program to the desktop.
    const std::string title =
        ponzo::ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    QApplication::setApplicationName(QString::fromStdString(title));
    QApplication::setWindowIcon(ponzo::ProgramIcon());

    ponzo::UseWindowFontForApplication();

    ponzo::MessageErrorBox errorBox;
    ponzo::InstallErrorBox(&errorBox, title);
    ponzo::Form1 form;
    errorBox.SetOwner(&form);
    ponzo::SetAfterHandler([&form] { form.UpdateViews(); });
    form.RunFormCreate();
    form.show();
    return QApplication::exec();
}
