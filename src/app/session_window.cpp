#include "app/session_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/form.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "core/convert.h"
#include "window/components.h"
#include "window/guard.h"
#include "window/session_texts.h"

namespace ponzo {
namespace {

using Clock = session::TrialRecorder::Clock;

QString FileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

}  // namespace

SessionWindow::SessionWindow(Form1& form, session::Session& session, std::function<void(const std::string&)> inform)
    : QObject(&form),
      form_(form),
      session_(session),
      recorder_(session),
      inform_(std::move(inform)),
      image1_(form.Image1()),
      image2_(form.Image2()),
      edit6_(form.Edit(Field::Edit6)) {
    TrialCycle& cycle = form.Handlers();
    cycle.beforeNextTrial = [this](NextTrialCause cause) { return BeforeNextTrial(cause); };
    cycle.onFieldsRead = [this] {
        recorder_.NextTrialReadFields(Bars(), Clock::now());
        if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    };
    cycle.afterNextTrial = [this](bool completed) { AfterNextTrial(completed); };
    cycle.onSpinnerChanged = [this](Spinner s) { recorder_.SpinnerChanged(s == Spinner::SpinEdit1 ? 0 : 1); };
    cycle.onValuesShown = [this] { recorder_.ValuesShown(); };
    for (QObject* watched : {image1_, image2_, static_cast<QObject*>(edit6_), static_cast<QObject*>(&form)})
        watched->installEventFilter(this);

    if (session.HasTable()) {
        // The table sets the parameters: only 次の試行 ends a trial.
        for (const ParameterInfo& info : kParameters)
            if (QLineEdit* field = form.ParameterField(info.id)) field->setReadOnly(true);
        for (QAbstractButton* item : form.RadioGroup1()->Items()->buttons()) item->setEnabled(false);
    }
    // The label that says nothing is saved names the data file instead. At its
    // place the window's foot cuts off the glyphs' descent, and with it the name's
    // underscores: here it stands as high as its whole text cell needs. A name too
    // long for the room to the window's right edge is shortened in the middle; the
    // tooltip holds the whole path.
    QLabel* label = form.Label32();
    const int room = kClientWidth - label->x();
    label->setText(label->fontMetrics().elidedText(FileName(session.File().Path()), Qt::ElideMiddle, room));
    label->setToolTip(QString::fromStdString(session.File().Path()));
    label->setGeometry(label->x(), std::min(label->y(), kClientHeight - label->height()),
                       std::min(label->sizeHint().width(), room), label->height());
    ShowProgress();
}

bool SessionWindow::BeforeNextTrial(NextTrialCause cause) {
    const session::NextTrial next = recorder_.NextTrialAsked(EndedByCause(cause), Bars(), Clock::now());
    if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    if (next == session::NextTrial::Complete) FinishSession();
    if (next != session::NextTrial::Run) return false;
    if (const session::Condition* condition = recorder_.ConditionToShow()) PutConditionIntoFields(*condition);
    return true;
}

void SessionWindow::AfterNextTrial(bool completed) {
    if (!recorder_.Beginning()) return;
    if (completed) {
        if (const auto start = recorder_.PlannedStart(ParseInteger(form_.FieldText(Field::Edit2)))) {
            // The start values come after the next trial has set both bars to the
            // test length, as the counterbalancing asks.
            try {
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit1, start->upper);
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit2, start->lower);
            } catch (...) {
                // The trial goes on from where the bars are; its row must carry
                // nothing of the last trial's.
                BeginTrial();
                throw;
            }
            form_.FocusSpinEdit1();
        }
    }
    BeginTrial();
}

void SessionWindow::BeginTrial() {
    recorder_.TrialBegun(Parameters(), Bars(), Clock::now());
    ShowProgress();
}

void SessionWindow::PutConditionIntoFields(const session::Condition& condition) {
    for (const auto& [parameter, value] : condition.values) {
        if (parameter == Parameter::Kind) {
            // Set without the click that would start another next trial.
            QButtonGroup* group = form_.RadioGroup1()->Items();
            QAbstractButton* item = group->button(ParseInteger(value));
            const QSignalBlocker blockGroup(group), blockItem(item);
            item->setChecked(true);
            continue;
        }
        QLineEdit* edit = form_.ParameterField(parameter);
        const QSignalBlocker block(edit);  // Edit6's change would start a next trial
        edit->setText(QString::fromStdString(value));
    }
}

session::TrialParameters SessionWindow::Parameters() const {
    session::TrialParameters parameters;
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) {
        const Parameter p = kParameters[i].id;
        parameters[i] =
            p == Parameter::Kind ? std::to_string(form_.KindIndex()) : form_.ParameterField(p)->text().toStdString();
    }
    return parameters;
}

session::Bars SessionWindow::Bars() const {
    return {SpinnerValue(form_.SpinnerText(Spinner::SpinEdit1)), SpinnerValue(form_.SpinnerText(Spinner::SpinEdit2))};
}

void SessionWindow::ShowProgress() {
    form_.setWindowTitle(QString::fromStdString(ProgressCaption(session_)));
}

void SessionWindow::ReportWriteFailure() {
    // Shown once the handler that wrote has ended, so a trial's steps run whole.
    if (reportQueued_) return;
    reportQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        reportQueued_ = false;
        if (session_.File().Pending() == 0) return;
        ShowErrorBox(WriteFailureText(session_));
    });
}

void SessionWindow::FinishSession() {
    QTimer::singleShot(0, this, [this] {
        const bool flushed = recorder_.Flush();
        inform_(SessionEndText(session_, flushed));
        form_.close();
    });
}

void SessionWindow::Closing() {
    const session::Closing closing = recorder_.WindowClosing(Bars(), Clock::now());
    if (closing.written) return;
    ShowErrorBox(ClosingFailureText(closing));
}

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            if (watched == image1_ || watched == image2_)
                recorder_.ViewPainted(watched == image1_ ? 0 : 1, Clock::now());
            break;
        case QEvent::FocusOut: {
            // Another control took the focus; a box or another window taking it
            // for a while leaves the field as it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (watched == edit6_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                recorder_.BackgroundSettled();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (watched == edit6_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) recorder_.BackgroundSettled();
            break;
        }
        case QEvent::Close:
            if (watched == &form_) Closing();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ponzo
