#pragma once
// A session on the window: puts each planned condition into the fields, sets the
// comparison bars' start values, and records every trial to the data file the moment
// it ends. It only watches the trial cycle through its hooks; the trial itself runs
// exactly as without a session.
#include <QObject>
#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "procedure/trial_cycle.h"
#include "session/session.h"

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
    // The new trial's record starts: its start values are the bars' values now.
    void BeginTrial();
    void EndTrial(session::EndedBy how);
    void PutConditionIntoFields();
    void ReadTrialParameters();
    void ShowProgress();
    void ReportWriteFailure();
    void FinishSession();
    void SaveBeforeClosing();

    Form1& form_;
    session::Session& session_;
    std::function<void(const std::string&)> inform_;
    bool beginning_ = false;  // inside a next trial that begins a new trial
    bool inTrial_ = false;    // a trial is running: closing the window ends it
    bool finished_ = false;
    bool closed_ = false;
    bool reportQueued_ = false;
    std::array<std::string, kFieldParameterCount> parameters_;
    std::int32_t upperStart_ = 0, lowerStart_ = 0;
    std::array<int, 2> steps_{};
    bool revealed_ = false;
    std::chrono::steady_clock::time_point shownAt_;
    // The views still to show the trial's first picture; the trial's time counts
    // from the moment both paint it.
    std::array<bool, 2> awaitingPaint_{};
};

}  // namespace ponzo
