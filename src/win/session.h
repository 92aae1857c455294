#pragma once
// Sessions on the Win32 window: the participant dialog, the screen's facts for the
// session file, and a session wired to the window, as the Qt window wires it: the
// trial cycle's hooks tell the session's trial recorder what happens, and the
// recorder's rules decide what is recorded.
#include <windows.h>

#include <string>

#include "procedure/trial_cycle.h"
#include "session/recorder.h"
#include "session/session.h"
#include "window/session_start.h"

namespace ponzo::win {

class Form1;

// The participant dialog and the primary screen, for StartSession; title captions
// the dialog.
ponzo::SessionStartUi SessionStartUi(const std::string& title);

class SessionWindow {
public:
    SessionWindow(Form1& form, session::Session& session, std::string title);
    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;
    ~SessionWindow();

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
    static void CALLBACK Later(HWND, UINT, UINT_PTR timer, DWORD);
    void RunLater(UINT_PTR timer);

    Form1& form_;
    session::Session& session_;
    session::TrialRecorder recorder_;
    std::string title_;
    bool reportQueued_ = false;
    bool finishQueued_ = false;
};

}  // namespace ponzo::win
