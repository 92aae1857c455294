#include "app/session_window.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/components.h"
#include "app/form.h"
#include "app/guard.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "core/convert.h"
#include "session/data_file.h"

namespace ponzo {
namespace {

using session::EndedBy;

EndedBy EndedByCause(NextTrialCause cause) {
    switch (cause) {
        case NextTrialCause::Background: return EndedBy::Background;
        case NextTrialCause::Kind: return EndedBy::Kind;
        default: return EndedBy::Button;
    }
}

QString FileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

}  // namespace

SessionWindow::SessionWindow(Form1& form, session::Session& session, std::function<void(const std::string&)> inform)
    : QObject(&form), form_(form), session_(session), inform_(std::move(inform)) {
    TrialCycle& cycle = form.Handlers();
    cycle.beforeNextTrial = [this](NextTrialCause cause) { return BeforeNextTrial(cause); };
    cycle.afterNextTrial = [this](bool completed) { AfterNextTrial(completed); };
    cycle.onSpinnerChanged = [this](Spinner s) {
        // The program's own settings (a next trial, the start values) are no steps.
        if (!beginning_ && inTrial_) ++steps_[s == Spinner::SpinEdit1 ? 0 : 1];
    };
    connect(form.Button4(), &QPushButton::clicked, this, [this] {
        if (inTrial_) revealed_ = true;
    });
    form.installEventFilter(this);
    form.Image1()->installEventFilter(this);
    form.Image2()->installEventFilter(this);
    // The JSON belongs beside the data file: a file made again gets its JSON again.
    session.File().onRemade = [this] {
        try {
            session::ReplaceFile(session_.JsonPath(), session::SessionJson(session_.Info()));
        } catch (const session::FileError&) {
            // The rows matter most; the JSON is tried again with the next remake.
        }
    };

    if (session.HasTable()) {
        // The table sets the parameters: only 次の試行 ends a trial.
        for (const ParameterInfo& info : kParameters)
            if (QLineEdit* field = form.ParameterField(info.id)) field->setReadOnly(true);
        for (QAbstractButton* item : form.RadioGroup1()->Items()->buttons()) item->setEnabled(false);
    }
    // The label that says nothing is saved names the data file instead.
    QLabel* label = form.Label32();
    label->setText(FileName(session.File().Path()));
    label->setToolTip(QString::fromStdString(session.File().Path()));
    label->resize(label->sizeHint().width(), label->height());
    ShowProgress();
}

bool SessionWindow::BeforeNextTrial(NextTrialCause cause) {
    if (finished_) return false;
    if (!session_.HasTable()) {
        // By hand: a next trial that cannot read the bar length and rows changes
        // nothing, so the trial goes on.
        for (Field f : {Field::Edit2, Field::Edit7, Field::Edit8})
            if (!TryParseInteger(form_.FieldText(f))) return true;
    }
    if (cause != NextTrialCause::Start && inTrial_) EndTrial(EndedByCause(cause));
    if (session_.Done()) {
        FinishSession();
        return false;
    }
    if (session_.HasTable()) PutConditionIntoFields();
    ReadTrialParameters();
    beginning_ = true;
    return true;
}

void SessionWindow::AfterNextTrial(bool completed) {
    if (!beginning_) return;
    if (completed) {
        if (const session::PlannedTrial* plan = session_.Current()) {
            // The start values come after the next trial has set both bars to the
            // test length, as the counterbalancing asks.
            try {
                const std::int32_t L = ParseInteger(form_.FieldText(Field::Edit2));
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit1, session::StartValue(L, plan->upperOffset));
                form_.Handlers().SetSpinnerValue(Spinner::SpinEdit2, session::StartValue(L, plan->lowerOffset));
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
    upperStart_ = SpinnerValue(form_.SpinnerText(Spinner::SpinEdit1));
    lowerStart_ = SpinnerValue(form_.SpinnerText(Spinner::SpinEdit2));
    steps_ = {};
    revealed_ = false;
    // Until the views have painted, the trial counts from its paintings' end.
    shownAt_ = std::chrono::steady_clock::now();
    awaitingPaint_ = {true, true};
    beginning_ = false;
    inTrial_ = true;
    ShowProgress();
}

void SessionWindow::PutConditionIntoFields() {
    const session::Condition& condition = *session_.CurrentCondition();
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

void SessionWindow::ReadTrialParameters() {
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) {
        const Parameter p = kParameters[i].id;
        parameters_[i] =
            p == Parameter::Kind ? std::to_string(form_.KindIndex()) : form_.ParameterField(p)->text().toStdString();
    }
}

void SessionWindow::EndTrial(EndedBy how) {
    inTrial_ = false;
    session::TrialRecord r;
    r.parameters = parameters_;
    r.upperStart = upperStart_;
    r.lowerStart = lowerStart_;
    r.upperSetting = SpinnerValue(form_.SpinnerText(Spinner::SpinEdit1));
    r.lowerSetting = SpinnerValue(form_.SpinnerText(Spinner::SpinEdit2));
    r.upperSteps = steps_[0];
    r.lowerSteps = steps_[1];
    r.revealed = revealed_;
    r.durationMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shownAt_).count();
    r.endedBy = how;
    r.localTime = session::LocalStamp(std::chrono::system_clock::now()).iso;
    if (!session_.Record(std::move(r))) ReportWriteFailure();
}

void SessionWindow::ShowProgress() {
    // The trial in progress; once the last has ended, the last.
    std::size_t trial = session_.Recorded() + 1;
    if (session_.HasTable()) trial = std::min(trial, session_.Planned());
    std::string progress =
        std::string(kCaption) + " — " + session_.Info().participant + " 試行 " + std::to_string(trial);
    if (session_.HasTable()) progress += "/" + std::to_string(session_.Planned());
    form_.setWindowTitle(QString::fromStdString(progress));
}

void SessionWindow::ReportWriteFailure() {
    // Shown once the handler that wrote has ended, so a trial's steps run whole.
    if (reportQueued_) return;
    reportQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        reportQueued_ = false;
        if (session_.File().Pending() == 0) return;
        ShowErrorBox("データファイルに書き込めません: " + session_.File().Error() + "\n" +
                     std::to_string(session_.File().Pending()) +
                     " 試行の記録はメモリーに残してあり、次の試行の終わりと窓を閉じるときに書き込みます。");
    });
}

void SessionWindow::FinishSession() {
    if (finished_) return;
    finished_ = true;
    QTimer::singleShot(0, this, [this] {
        std::string text = "セッションが終わりました（" + std::to_string(session_.Recorded()) + " 試行）。\nデータファイル: " +
                           session_.File().Path();
        if (!session_.Flush()) text += "\nまだ書き込めていない試行があります。閉じるときにもう一度書き込みます。";
        inform_(text);
        form_.close();
    });
}

void SessionWindow::SaveBeforeClosing() {
    if (session_.Flush()) return;
    // The last chance: the whole file goes to a new file wherever one can be made, the
    // box says where, and the rows not written also go to the standard error stream.
    const session::DataFile& file = session_.File();
    const std::string error = file.Error();
    const std::string base = std::filesystem::path(file.Path()).stem().string();
    const std::string stamp = session::LocalStamp(std::chrono::system_clock::now()).file;
    std::string where;
    for (const QString& folder : {QDir::homePath(), QDir::tempPath()}) {
        const std::string path = folder.toStdString() + "/" + base + "_unsaved_" + stamp + ".csv";
        try {
            session::WriteNewFile(path, file.Written() + file.PendingText());
            where = path;
            break;
        } catch (const session::FileError&) {
        }
    }
    std::fprintf(stderr, "ponzo: %s\nponzo: rows not written:\n%s", error.c_str(), file.PendingText().c_str());
    ShowErrorBox("データファイルに書き込めません: " + error + "\n" +
                 (where.empty() ? std::string("書き込めなかった試行は標準エラー出力に書き出しました。")
                                : "記録のすべてを " + where + " に保存しました。"));
}

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && (awaitingPaint_[0] || awaitingPaint_[1])) {
        const int view = watched == form_.Image1() ? 0 : watched == form_.Image2() ? 1 : -1;
        if (view >= 0 && awaitingPaint_[view]) {
            awaitingPaint_[view] = false;
            if (!awaitingPaint_[0] && !awaitingPaint_[1]) shownAt_ = std::chrono::steady_clock::now();
        }
    }
    if (watched == &form_ && event->type() == QEvent::Close) {
        if (!closed_) {
            closed_ = true;
            if (inTrial_ && !finished_) EndTrial(EndedBy::Closed);
            finished_ = true;
            SaveBeforeClosing();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ponzo
