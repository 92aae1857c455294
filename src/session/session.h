#pragma once
// One experiment session: its plan, its data file and JSON, the trials recorded so
// far. Knows nothing of the window: the window tells it what each trial was.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"
#include "forced_choice/run.h"
#include "session/choice_trial.h"
#include "session/conditions.h"
#include "session/data_file.h"
#include "session/naming.h"
#include "session/plan.h"
#include "session/session_json.h"

namespace ponzo::session {

using data::EndedBy;
using data::TrialRecord;

struct SessionSetup {
    std::string participant;
    int session = 1;
    std::optional<ConditionsFile> conditionsFile;  // none: trials recorded by hand
    int repetitions = 1;
    Order order = Order::Sequential;
    std::uint64_t seed = 0;
    StartRule start;
    // Forced choice runs a conditions table's conditions (the table is needed) by
    // its own trials; repetitions, order and start rule are then unused.
    ProcedureOptions procedure;
    std::string folder;  // where the files go, made when missing
};

// A session that cannot be resumed; the message says why and names the file.
// Line() is the data file's 1-based line at fault, 0 when no one line is.
class ResumeError : public std::runtime_error {
public:
    explicit ResumeError(const std::string& what, long line = 0) : std::runtime_error(what), line_(line) {}
    long Line() const { return line_; }

private:
    long line_;
};

// A session's plan as its JSON gives it, checked: the conditions table kept in it
// must match its SHA-256 and be readable, the planned trials must be those its
// seed, order and table give, and the columns those of the table.
struct SessionPlan {
    SessionInfo info;
    Conditions conditions;
};
// Reads the text of a session's JSON; jsonPath only names it in messages. No file
// is touched. Raises ResumeError.
SessionPlan ReadSessionPlan(std::string_view json, const std::string& jsonPath);

// How far a data file's rows go along a plan.
struct RowsRead {
    std::size_t done = 0;           // as Session::Recorded
    std::size_t completeBytes = 0;  // the rows that end with their line end
    // Forced choice: the procedure with the rows' answers taken in turn.
    std::optional<forced_choice::Procedure> choice;
};

// The forced-choice procedure's settings for a session: two tracks per condition
// (upper and lower bar), each of the session's trials per track, its range and seed.
forced_choice::Settings ChoiceSettings(const SessionInfo& info, std::size_t conditions);

// Reads the text of a data file against the plan: its header must be the plan's
// columns and its rows the first trials of the plan (see Session::Resume); csvPath
// only names it in messages. No file is touched. Raises ResumeError, with the line
// for a row at fault.
RowsRead ReadRowsAgainstPlan(const SessionPlan& plan, std::string_view csv, const std::string& csvPath);

class Session {
public:
    // Makes the folder, the data file with its header and the JSON beside it.
    // Raises TableError for a bad conditions table or one the start rule cannot
    // start (CheckStartRule; nothing is made then) and FileError when a file cannot
    // be made.
    static Session Start(const SessionSetup& setup, const ScreenInfo& screen, const Stamp& start,
                         const std::string& programVersion, FileCalls calls = FileCalls::System());
    // Continues the session of a data file (or its JSON): the rows must be the first
    // trials of the JSON's plan, a trial ended by closing the window followed by the
    // same trial again. It continues at the first planned trial without a row that is
    // not "closed", with that trial's planned start values. A last line cut short is
    // cut off the file and said in *note. Raises ResumeError.
    static Session Resume(const std::string& path, std::string* note, FileCalls calls = FileCalls::System());

    const SessionInfo& Info() const { return info_; }
    bool HasTable() const { return info_.conditions.has_value(); }
    const Conditions& Table() const { return conditions_; }
    // The trials to run: the plan's, or forced choice's over all tracks. 0: by hand,
    // no end.
    std::size_t Planned() const {
        return choice_ ? static_cast<std::size_t>(choice_->TotalTrials()) : info_.planned.size();
    }
    // The trials done: with a table, the planned trials with a row not ended by
    // closing the window; by hand, every row.
    std::size_t Recorded() const { return recorded_; }
    bool Done() const { return HasTable() && recorded_ >= Planned(); }
    // The trial in progress: its number, and with a table its plan and condition.
    int TrialNumber() const { return static_cast<int>(recorded_) + 1; }
    const PlannedTrial* Current() const;
    const Condition* CurrentCondition() const;

    // Fills in who, which trial and which condition, then writes the row. A planned
    // trial ended by closing the window stays the current one: a resumed session runs
    // it again. Returns false when the row could not be written yet (DataFile::Error
    // says why); it is kept and written at the next Flush.
    bool Record(TrialRecord record);

    // A forced-choice session, run by answers rather than by Record.
    bool ForcedChoice() const { return choice_.has_value(); }
    const forced_choice::Procedure& Choice() const { return *choice_; }
    // The trial to show now; raises std::logic_error for an adjustment session or
    // once Done().
    ChoiceTrial CurrentChoice() const;
    // Takes the answer to CurrentChoice() ("longer" or "shorter"), then writes its
    // row: the trial, the answer, the track's posterior after it. Returns false when
    // the row could not be written yet, as Record.
    bool Answer(bool longer, std::int64_t responseMs, const std::string& localTime);
    bool Flush() { return file_->Flush(); }
    DataFile& File() { return *file_; }
    const std::string& JsonPath() const { return jsonPath_; }

private:
    Session() = default;
    SessionInfo info_;
    Conditions conditions_;
    std::unique_ptr<DataFile> file_;
    std::string jsonPath_;
    std::size_t recorded_ = 0;
    std::optional<forced_choice::Procedure> choice_;
};

// Reads and checks a session's files (the data file or its JSON) as Resume does,
// a complete session too, and changes nothing; returns the trials done (as
// Session::Recorded). Raises ResumeError.
std::size_t CheckSessionFiles(const std::string& path);

// The folder a session writes to when none is given: ~/ponzo-data.
std::string DefaultDataFolder();

}  // namespace ponzo::session
