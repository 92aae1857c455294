/*
 * Gathers what a new session needs from the desktop: who takes part, asked in a modal dialog, and
 * the size of the primary screen. Both are plain functions handed out together in one struct, so
 * the code that starts a session can call them without touching Qt itself. They use the
 * application object, which must exist before either is called.
 */
#include "app/participant_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "session/naming.h"

namespace ponzo {
namespace {

// Without a primary screen the result keeps the defaults of ScreenInfo.
session::ScreenInfo Screen() {
    session::ScreenInfo info;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return info;
    // Device pixels: the logical size times the ratio Qt scales by.
    const double ratio = screen->devicePixelRatio();
    info.devicePixelRatio = ratio;
    // Adding 0.5 before the cast rounds to the nearest pixel: 1097 logical pixels at a ratio of
    // 1.75 are 1919.75, which gives 1920 where a bare cast would give 1919.
    info.widthPx = static_cast<int>(screen->geometry().width() * ratio + 0.5);
    info.heightPx = static_cast<int>(screen->geometry().height() * ratio + 0.5);
    const QSizeF mm = screen->physicalSize();
    // The two lengths are stored together or not at all, so a half-known size is never reported.
    if (mm.width() > 0 && mm.height() > 0) {
        info.physicalWidthMm = mm.width();
        info.physicalHeightMm = mm.height();
    }
    return info;
}

}  // namespace

// Both arguments are read as the dialog's starting values and written only on acceptance; a cancel
// leaves them as they were.
bool AskParticipant(std::string& participant, int& sessionNumber) {
    QDialog dialog;
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* who = new QLineEdit(QString::fromStdString(participant), &dialog);
    who->setObjectName("participant");
    auto* number = new QSpinBox(&dialog);
    number->setObjectName("session");
    // The range comes before the value, because a spin box clamps what it is given to its current
    // range, 0 to 99 by default.
    number->setRange(1, session::kMaxSession);
    number->setValue(sessionNumber);
    form->addRow("参加者 ID", who);
    form->addRow("セッション番号", number);
    layout->addLayout(form);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    problem->setStyleSheet("color: #b00000");
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // A participant that cannot be part of a file name is refused here, in words.
        // Blanks an input method adds at either end are no part of the name.
        if (const auto why = session::ParticipantProblem(who->text().trimmed().toStdString())) {
            problem->setText(QString::fromStdString(*why));
            problem->show();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    // Trimmed just as in the check above, so the name returned is the one that was accepted.
    participant = who->text().trimmed().toStdString();
    sessionNumber = number->value();
    return true;
}

SessionStartUi QtSessionStartUi() { return {AskParticipant, Screen}; }

}  // namespace ponzo
