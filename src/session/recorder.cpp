/*
 * Follows the trial in progress and turns it into a record for the session when it ends. A next
 * trial passes through NextTrialAsked, NextTrialReadFields and TrialBegun in that order; with a
 * conditions table the first of them ends the running trial, by hand the second does. Records are
 * made in End, which closing the window also uses before the session's rows are flushed.
 */
#include "session/recorder.h"

#include <cstdio>

#include "platform/files.h"
#include "session/data_file.h"
#include "session/naming.h"
#include "session/plan.h"
#include "session/session_json.h"

namespace ponzo::session {

TrialRecorder::TrialRecorder(Session& session) : session_(session) {
    // The handler holds a reference to the session, so the session must stay where it is for as
    // long as its file can call this.
    session.File().onRemade = [&session] {
        try {
            RewriteFile(session.JsonPath(), SessionJson(session.Info()));
        } catch (const FileError&) {
            // The rows matter most; the JSON is tried again with the next remake.
        }
    };
}

NextTrial TrialRecorder::NextTrialAsked(std::optional<EndedBy> endedBy, Bars now, Clock::time_point t) {
    if (finished_) return NextTrial::Refuse;
    // Kept for NextTrialReadFields, which by hand ends the trial later and is not told the reason
    // again.
    asked_ = endedBy;
    if (!session_.HasTable()) return NextTrial::Run;
    if (endedBy && inTrial_) End(*endedBy, now, t);
    // Asked after End, as the row just recorded may be that of the last planned trial.
    if (session_.Done()) {
        finished_ = true;
        return NextTrial::Complete;
    }
    beginning_ = true;
    return NextTrial::Run;
}

void TrialRecorder::NextTrialReadFields(Bars now, Clock::time_point t) {
    if (session_.HasTable() || finished_) return;
    const bool background = asked_ == EndedBy::Background;
    // Typing 128 with changes at 0, 400 and 700 ms ends a trial only at 0. Each change moves
    // lastTyped_, so the pause is measured from the latest one.
    const bool stillTyping = background && lastTyped_ && t - *lastTyped_ < kTypingPause;
    if (asked_ && inTrial_ && !stillTyping) End(*asked_, now, t);
    if (background)
        lastTyped_ = t;
    else
        lastTyped_.reset();
    beginning_ = true;
}

std::optional<Bars> TrialRecorder::PlannedStart(std::int32_t length) const {
    const PlannedTrial* plan = session_.Current();
    if (!plan) return std::nullopt;
    return Bars{StartValue(length, plan->upperOffset), StartValue(length, plan->lowerOffset)};
}

// To be called once the start values are in the spinners: beginning_ drops here, and later spinner
// changes count as steps.
void TrialRecorder::TrialBegun(const TrialParameters& parameters, Bars start, Clock::time_point t) {
    parameters_ = parameters;
    start_ = start;
    steps_ = {};
    revealed_ = false;
    // Until the views have painted, the trial counts from its beginning.
    shownAt_ = t;
    awaitingPaint_ = {true, true};
    beginning_ = false;
    inTrial_ = true;
}

void TrialRecorder::SpinnerChanged(int bar) {
    if (beginning_ || !inTrial_) return;
    ++steps_[bar == 0 ? 0 : 1];
    // The participant works on the trial: its background is set.
    lastTyped_.reset();
}

void TrialRecorder::ValuesShown() {
    if (!inTrial_) return;
    revealed_ = true;
    lastTyped_.reset();
}

void TrialRecorder::ViewPainted(int view, Clock::time_point t) {
    if (view < 0 || view > 1 || !awaitingPaint_[view]) return;
    // A view's first paint counts and its later ones are ignored. First paints at 20 and 35 ms
    // start the trial's time at 35.
    awaitingPaint_[view] = false;
    if (!awaitingPaint_[0] && !awaitingPaint_[1]) shownAt_ = t;
}

void TrialRecorder::End(EndedBy how, Bars now, Clock::time_point t) {
    inTrial_ = false;
    TrialRecord r;
    r.parameters = parameters_;
    r.upperStart = start_.upper;
    r.lowerStart = start_.lower;
    r.upperSetting = now.upper;
    r.lowerSetting = now.lower;
    r.upperSteps = steps_[0];
    r.lowerSteps = steps_[1];
    r.revealed = revealed_;
    r.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(t - shownAt_).count();
    r.endedBy = how;
    // The stamp needs the wall clock; the duration above comes from the steady clock, which does
    // not jump when the system time is set.
    r.localTime = LocalStamp(std::chrono::system_clock::now()).iso;
    if (!session_.Record(std::move(r))) writeFailed_ = true;
}

Closing FlushOrRescue(Session& session, const std::vector<std::string>& rescueFolders) {
    Closing closing;
    if (session.Flush()) return closing;
    // The last chance: the whole file goes to a new file wherever one can be made,
    // and the rows not written also go to the standard error stream.
    const DataFile& file = session.File();
    closing.written = false;
    closing.error = file.Error();
    const std::string base = platform::Utf8FromPath(platform::PathFromUtf8(file.Path()).stem());
    const std::string stamp = LocalStamp(std::chrono::system_clock::now()).file;
    for (const std::string& folder : rescueFolders) {
        const std::string path = platform::InFolder(folder, base + "_unsaved_" + stamp + ".csv");
        try {
            WriteNewFile(path, file.Written() + file.PendingText());
            closing.rescuePath = path;
            break;
        } catch (const FileError&) {
        }
    }
    std::fprintf(stderr, "ponzo: %s\nponzo: rows not written:\n%s", closing.error.c_str(), file.PendingText().c_str());
    return closing;
}

Closing TrialRecorder::WindowClosing(Bars now, Clock::time_point t, const std::vector<std::string>& rescueFolders) {
    Closing closing;
    if (closed_) return closing;
    closed_ = true;
    if (inTrial_ && !finished_) End(EndedBy::Closed, now, t);
    // From here a late request for a next trial is refused, and late spinner changes are not
    // counted.
    finished_ = true;
    inTrial_ = false;
    writeFailed_ = false;  // said by what is returned
    return FlushOrRescue(session_, rescueFolders);
}

std::vector<std::string> TrialRecorder::RescueFolders() {
    return {platform::HomeFolder(), platform::TemporaryFolder()};
}

}  // namespace ponzo::session
