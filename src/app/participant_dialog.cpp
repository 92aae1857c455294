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

#include <utility>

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
    info.widthPx = static_cast<int>(screen->geometry().width() * ratio + 0.5);
    info.heightPx = static_cast<int>(screen->geometry().height() * ratio + 0.5);
    const QSizeF mm = screen->physicalSize();
    if (mm.width() > 0 && mm.height() > 0) {
        info.physicalWidthMm = mm.width();
        info.physicalHeightMm = mm.height();
    }
    return info;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

class Dialog : public QDialog, public ParticipantDialogView {
public:
    Dialog(const ParticipantDialogContents& contents, ParticipantChoice start) : choice(std::move(start)) {
        setWindowTitle(QApplication::applicationName());
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        who_->setText(Q(choice.participant));
        who_->setObjectName("participant");
        number_->setObjectName("session");
        number_->setRange(contents.firstSession, contents.lastSession);
        number_->setValue(choice.session);
        form->addRow(Q(contents.participantLabel), who_);
        form->addRow(Q(contents.sessionLabel), number_);
        layout->addLayout(form);
        const Rgb ink = contents.problemInk;
        problem_->setObjectName("problem");
        problem_->setStyleSheet("color: " + QColor(ink.red, ink.green, ink.blue).name());
        problem_->setWordWrap(true);
        problem_->hide();
        layout->addWidget(problem_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(Q(contents.ok));
        buttons->button(QDialogButtonBox::Cancel)->setText(Q(contents.cancel));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { ParticipantOk(*this, choice); });
    }

    std::string TypedParticipant() const override { return who_->text().toStdString(); }
    int TypedSession() const override { return number_->value(); }
    void ShowProblem(const std::string& why) override {
        problem_->setText(Q(why));
        problem_->show();
    }
    void Accept() override { accept(); }

    ParticipantChoice choice;  // the answer, once taken

private:
    QLineEdit* who_ = new QLineEdit(this);
    QSpinBox* number_ = new QSpinBox(this);
    QLabel* problem_ = new QLabel(this);
};

}  // namespace

bool AskParticipant(std::string& participant, int& sessionNumber) {
    Dialog dialog(ParticipantDialog(), {participant, sessionNumber});
    if (dialog.exec() != QDialog::Accepted) return false;
    participant = dialog.choice.participant;
    sessionNumber = dialog.choice.session;
    return true;
}

SessionStartUi QtSessionStartUi() { return {AskParticipant, Screen}; }

}  // namespace ponzo
