#pragma once
// A session on the window, wired: puts each planned condition into the fields and
// the start values into the bars, shows the progress, the write faults and the
// session's end, and tells the session's trial recorder what happens on the window.
// The rules of what a trial is and how it is recorded are the recorder's.
//
// It reaches the window in one way: the trial cycle's hooks, plus one event filter
// that only forwards what has no hook (a view painted, the background field left,
// the window closing). The trial itself runs exactly as without a session.
#include <QObject>
#include <functional>
#include <string>

#include "procedure/trial_cycle.h"
#include "session/recorder.h"
#include "session/session.h"

class QLineEdit;

namespace ponzo {

class Form1;

class SessionWindow : public QObject {
public:
    // inform shows the closing message of a complete session and returns when it is
    // dismissed; the real one is a message box.
    SessionWindow(Form1& form, session::Session& session, std::function<void(const std::string&)> inform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BeforeNextTrial(NextTrialCause cause);
    void AfterNextTrial(bool completed);
    void BeginTrial();
    void PutConditionIntoFields(const session::Condition& condition);
    session::TrialParameters Parameters() const;
    session::Bars Bars() const;
    void ShowProgress();
    void ReportWriteFailure();
    void FinishSession();
    void Closing();

    Form1& form_;
    session::Session& session_;
    session::TrialRecorder recorder_;
    std::function<void(const std::string&)> inform_;
    bool reportQueued_ = false;
    // The watched controls, kept here: the window's own handles are gone by the time
    // its children, destroyed, lose the focus.
    QObject* image1_;
    QObject* image2_;
    QLineEdit* edit6_;
};

}  // namespace ponzo
