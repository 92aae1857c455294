/*
 * Asks for the participant and session number in a modal dialog and measures the primary screen,
 * both handed to the shared start-up code as a SessionStartUi. The dialog's widgets are Qt's; its
 * texts, limits and the decision on OK come from the shared ParticipantDialog and ParticipantOk,
 * which reach the widgets through a view of four callbacks.
 */
#include "app/participant_dialog.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "window/participant_dialog.h"

namespace ponzo {
namespace {

session::ScreenInfo Screen() {
    session::ScreenInfo info;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    // Device pixels: the logical size times the ratio Qt scales by.
    const double ratio = screen->devicePixelRatio();
    info.devicePixelRatio = ratio;
    // Adding 0.5 before the cast rounds to the nearest pixel: 1707 logical pixels at ratio 1.5 are
    // 2560.5 and become 2561.
    info.widthPx = static_cast<int>(screen->geometry().width() * ratio + 0.5);
    info.heightPx = static_cast<int>(screen->geometry().height() * ratio + 0.5);
    const QSizeF mm = screen->physicalSize();
    // A screen that reports no physical size leaves the millimetre fields as ScreenInfo sets them.
    if (mm.width() > 0 && mm.height() > 0) {
        info.physicalWidthMm = mm.width();
        info.physicalHeightMm = mm.height();
    }
    return info;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Both arguments give the fields their first values and are written only when the dialog is
// accepted; a cancel leaves them unchanged.
bool AskParticipant(std::string& participant, int& sessionNumber) {
    const ParticipantDialogContents contents = ParticipantDialog();
    QDialog dialog;
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* who = new QLineEdit(Q(participant), &dialog);
    who->setObjectName("participant");
    auto* number = new QSpinBox(&dialog);
    number->setObjectName("session");
    // The range goes first, because setValue clamps to the range in force at that moment.
    number->setRange(contents.firstSession, contents.lastSession);
    number->setValue(sessionNumber);
    form->addRow(Q(contents.participantLabel), who);
    form->addRow(Q(contents.sessionLabel), number);
    layout->addLayout(form);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    const Rgb ink = contents.problemInk;
    problem->setStyleSheet("color: " + QColor(ink.red, ink.green, ink.blue).name());
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(contents.ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(contents.cancel));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const ParticipantDialogView view{[who] { return who->text().toStdString(); }, [number] { return number->value(); },
                                     [problem](const std::string& why) {
                                         problem->setText(Q(why));
                                         problem->show();
                                     },
                                     [&dialog] { dialog.accept(); }};
    ParticipantChoice choice;
    // OK does not close the dialog by itself: it stays open unless the view's last callback
    // accepts it. The handler holds view and choice by reference, so both must outlive exec.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] { ParticipantOk(view, choice); });
    if (dialog.exec() != QDialog::Accepted) return false;
    participant = choice.participant;
    sessionNumber = choice.session;
    return true;
}

SessionStartUi QtSessionStartUi() { return {AskParticipant, Screen}; }

}  // namespace ponzo
