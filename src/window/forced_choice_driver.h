#pragma once
// A forced-choice session driven on the window, the same in both windows: shows each
// trial the procedure picks (the condition's test stimulus, and in the comparison
// view only the bar asked about), takes the answer from Up ("longer") or Down
// ("shorter") or the window's two buttons, writes its row before the next trial
// shows, keeps the progress in the caption and ends with the session's end box. No
// feedback, and nothing else changes a bar. What only a toolkit can do, the window's
// port does, as for SessionDriver.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "session/session.h"
#include "stimulus/figures.h"
#include "window/key_policy.h"
#include "window/session_front.h"

namespace ponzo {

class Canvas;

// What one forced-choice trial shows: the test stimulus from the condition, and the
// comparison with only the asked bar, at the test length plus d; the other bar's
// length is 0, so its row stays background.
struct ChoiceStimulus {
    TestStimulusFields test;
    std::int32_t testLength = 0, upperRow = 0, lowerRow = 0;
    ComparisonFields comparison;
    forced_choice::Bar bar = forced_choice::Bar::Upper;
    int d = 0;
};
ChoiceStimulus ChoiceStimulusOf(const session::ChoiceTrial& trial);
// Paints both views of a trial with the window's own painting.
void PaintChoiceStimulus(Canvas& test, Canvas& comparison, const ChoiceStimulus& stimulus);

class ForcedChoiceDriver : private SessionFront {
public:
    using Clock = std::chrono::steady_clock;

    // now: the clock the response time is taken from.
    ForcedChoiceDriver(session::Session& session, WindowPort& port, std::function<Clock::time_point()> now = Clock::now)
        : SessionFront(session, port), now_(std::move(now)) {}
    // Once the window's own hooks can run: Label32 names the data file, the first
    // trial shows, the progress in the caption.
    void Start();

    // A view (0 test, 1 comparison) of the trial shown painted on the screen: the
    // response time runs from the moment both have.
    void ViewPainted(int view);
    // A key pressed anywhere in the window; true when it was the answer (the window
    // then does nothing else with it).
    bool KeyPressed(const KeyPress& key);
    // The window's buttons for the same answers.
    void AnswerLonger() { Answer(true); }
    void AnswerShorter() { Answer(false); }
    // The window closes: the trial in progress has no answer and writes nothing (a
    // resumed session shows it again); a row that cannot be written is reported with
    // the file that holds it instead.
    void WindowClosing();

    bool Finished() const { return finishing_; }

private:
    void Answer(bool longer);
    void ShowCurrentTrial();
    void FinishSession();

    std::function<Clock::time_point()> now_;
    bool painted_[2] = {false, false};
    std::optional<Clock::time_point> shownAt_;  // both views painted
    bool finishing_ = false;
    bool closed_ = false;
};

}  // namespace ponzo
