#pragma once
// A session driven on the window, the same in both windows: puts each planned
// condition into the fields and the start values into the bars, shows the progress,
// the write faults and the session's end, and tells the session's trial recorder
// what happens on the window. The rules of what a trial is and how it is recorded
// are the recorder's; what only a toolkit can do, the window's port does.
//
// It reaches the window through the trial cycle's hooks, FormControls and the
// window's port; the window forwards the few things that have no hook (a view
// painted, the background field settled, the window closing).
#include <functional>
#include <string>

#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "window/components.h"
#include "window/session_front.h"
#include "session/recorder.h"
#include "session/session.h"

namespace ponzo {

class SessionDriver : private SessionFront {
public:
    // Hooks itself into the cycle and makes the window the session's: the table's
    // fields read-only, Label32 naming the data file, the progress in the caption.
    SessionDriver(FormControls& form, TrialCycle& cycle, session::Session& session, WindowPort& port);
    // Takes the driver's hooks out of the cycle, which may outlive it.
    ~SessionDriver();

    // A view (0 test, 1 comparison) painted on the screen.
    void ViewPainted(int view);
    // The background field's text is final: Enter, or the focus went to another
    // control of the window (not to a box or another window for a while).
    void BackgroundSettled();
    // The window closes: the trial in progress is recorded, and a row that cannot be
    // written is reported with the file that holds it instead.
    void WindowClosing();

private:
    bool BeforeNextTrial(NextTrialCause cause);
    void AfterNextTrial(bool completed);
    void BeginTrial();
    void PutConditionIntoFields(const session::Condition& condition);
    session::TrialParameters Parameters() const;
    session::Bars Bars() const;
    void ShowProgress();

    FormControls& form_;
    TrialCycle& cycle_;
    session::TrialRecorder recorder_;
};

// Where Label32 stands and what it says when it names the data file, at a layout
// scale: raised so its whole text cell shows, shortened in the middle where the room
// to the client's right edge is too small. measure: a text's width in its font.
struct LabelPlace {
    std::string text;
    int left = 0, top = 0, width = 0, height = 0;
};
LabelPlace DataFileLabel(std::string_view fileName, const LayoutScale& scale,
                         const std::function<int(std::string_view)>& measure);

}  // namespace ponzo
