#pragma once
// The trial in progress of a session and the rules that end and record it. The
// window only tells the recorder what happens (a next trial asked for, its fields
// read, a spinner step, the values shown, a view painted, the background field left,
// the window closing) and does what it answers; every rule lives here, free of any
// toolkit, so it runs in tests without a display.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/parameters.h"
#include "session/session.h"

namespace ponzo::session {

// The comparison bars' lengths, as the spinners show them.
struct Bars {
    std::int32_t upper = 0, lower = 0;
};

// The field texts a trial's painting reads, in kParameters order (the kind as its
// item index).
using TrialParameters = std::array<std::string, kFieldParameterCount>;

// What the window does with a next trial that was asked for.
enum class NextTrial {
    Run,       // run it (first putting ConditionToShow() into the fields)
    Refuse,    // do nothing: the session has ended
    Complete,  // the last planned trial has ended: say so and close the window
};

// What closing the window left of the rows.
struct Closing {
    bool written = true;     // every row is in the data file
    std::string error;       // why not
    std::string rescuePath;  // the file that holds every row instead; empty: none could be made
};

// Writes every row a session still holds; rows that cannot be written go, with the
// whole file, to a new file NAME_unsaved_STAMP.csv in the first of the folders where
// one can be made, and also to the standard error stream. For every procedure's
// window as it closes.
Closing FlushOrRescue(Session& session, const std::vector<std::string>& rescueFolders);

class TrialRecorder {
public:
    using Clock = std::chrono::steady_clock;
    // Changes of the background field closer together than this are one grey level
    // being typed: `128` is one change, not the three of 1, 12 and 128.
    static constexpr std::chrono::milliseconds kTypingPause{1000};

    // Also makes the JSON follow the data file: a data file made again (its folder
    // removed meanwhile) gets its JSON again.
    explicit TrialRecorder(Session& session);

    // A next trial is asked for; endedBy says what it ends the trial in progress by
    // (nothing: the window's first trial). With a table the trial in progress ends
    // here, as the next condition must go into the fields before they are read.
    NextTrial NextTrialAsked(std::optional<EndedBy> endedBy, Bars now, Clock::time_point t);
    // The condition whose values the fields take for the next trial; nullptr by hand.
    const Condition* ConditionToShow() const { return session_.CurrentCondition(); }
    // The next trial has read the bar length and rows and now changes the window. By
    // hand the trial in progress ends here: a next trial that cannot read them
    // changes nothing, so that trial goes on. A change of the background field while
    // one is still being typed ends nothing either: the trials it starts on the way
    // are one trial, the one of the final text.
    void NextTrialReadFields(Bars now, Clock::time_point t);
    // Whether the next trial ended a trial, so that a new one begins after it (also
    // when the next trial stops with an error half-way).
    bool Beginning() const { return beginning_; }
    // The bars' planned start values for the trial about to begin; nothing by hand.
    std::optional<Bars> PlannedStart(std::int32_t length) const;
    // The new trial begins: its parameters are what its painting read, its start
    // values the bars now. Its time counts from when both views first paint it.
    void TrialBegun(const TrialParameters& parameters, Bars start, Clock::time_point t);

    // A spinner's text changed (bar 0 upper, 1 lower). The program's own settings
    // during a next trial are no steps.
    void SpinnerChanged(int bar);
    void ValuesShown();
    // A view (0 test, 1 comparison) painted on the screen.
    void ViewPainted(int view, Clock::time_point t);
    // The background field's text is final: Enter, or the focus went to another control.
    void BackgroundSettled() { lastTyped_.reset(); }

    // The window closes (once; later calls do nothing): the trial in progress is recorded as closed, and every row
    // is written. Rows that cannot be written go, with the whole file, to a new file
    // NAME_unsaved_STAMP.csv in the first of the folders where one can be made, and
    // also to the standard error stream.
    Closing WindowClosing(Bars now, Clock::time_point t, const std::vector<std::string>& rescueFolders = RescueFolders());
    // The folders a rescue file goes to: the home folder ($HOME), then the folder for
    // temporary files ($TMPDIR, else /tmp).
    static std::vector<std::string> RescueFolders();

    // Writes what is queued; false when rows are still waiting.
    bool Flush() { return session_.Flush(); }
    // Whether a row could not be written since the last call.
    bool TakeWriteFailure() { return std::exchange(writeFailed_, false); }

private:
    void End(EndedBy how, Bars now, Clock::time_point t);

    Session& session_;
    std::optional<EndedBy> asked_;  // what the next trial under way ends the trial by
    bool beginning_ = false;        // inside a next trial that begins a new trial
    bool inTrial_ = false;          // a trial is running: closing the window ends it
    bool finished_ = false;
    bool closed_ = false;
    bool writeFailed_ = false;
    TrialParameters parameters_;
    Bars start_;
    std::array<int, 2> steps_{};
    bool revealed_ = false;
    Clock::time_point shownAt_;
    // The views still to show the trial's first picture.
    std::array<bool, 2> awaitingPaint_{};
    // The last change of the background field while its text is still being typed.
    std::optional<Clock::time_point> lastTyped_;
};

}  // namespace ponzo::session
