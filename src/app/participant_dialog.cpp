#include "app/participant_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "session/naming.h"
#include "window/participant_rule.h"
#include "window/texts.h"

namespace ponzo {
namespace {

session::ScreenInfo Screen() {
    session::ScreenInfo info;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    // Device pixels: the logical size times the ratio Qt scales by.
    const double ratio = screen->devicePixelRatio();
    info.devicePixelRatio = ratio;
    info.widthPx = static_cast<int>(screen->geometry().width() * ratio + 0.5);
    info.heightPx = static_cast<int>(screen->geometry().height() * ratio + 0.5);
    const QSizeF mm = screen->physicalSize();
    if (mm.width() > 0 && mm.height() > 0) {
        info.physicalWidthMm = mm.width();
        info.physicalHeightMm = mm.height();
    }
    return info;
}

}  // namespace

bool AskParticipant(std::string& participant, int& sessionNumber) {
    QDialog dialog;
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* who = new QLineEdit(QString::fromStdString(participant), &dialog);
    who->setObjectName("participant");
    auto* number = new QSpinBox(&dialog);
    number->setObjectName("session");
    number->setRange(1, session::kMaxSession);
    number->setValue(sessionNumber);
    form->addRow(QString::fromStdString(Say(words::kParticipant)), who);
    form->addRow(QString::fromStdString(Say(words::kSessionNumber)), number);
    layout->addLayout(form);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    problem->setStyleSheet("color: #b00000");
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(Say(words::kOk)));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(Say(words::kCancel)));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    ParticipantAnswer answer;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        answer = CheckParticipant(who->text().toStdString());
        if (answer.problem) {
            problem->setText(QString::fromStdString(*answer.problem));
            problem->show();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    participant = answer.participant;
    sessionNumber = number->value();
    return true;
}

SessionStartUi QtSessionStartUi() { return {AskParticipant, Screen}; }

}  // namespace ponzo
