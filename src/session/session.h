#pragma once
// One experiment session: its plan, its data file and JSON, the trials recorded so
// far. Knows nothing of the window: the window tells it what each trial was.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/record.h"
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
    std::string folder;  // where the files go, made when missing
};

// A session that cannot be resumed; the message says why.
class ResumeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    std::size_t Planned() const { return info_.planned.size(); }  // 0: by hand, no end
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
};

// Reads and checks a session's files (the data file or its JSON) as Resume does,
// a complete session too, and changes nothing; returns the trials done (as
// Session::Recorded). Raises ResumeError.
std::size_t CheckSessionFiles(const std::string& path);

// The folder a session writes to when none is given: ~/ponzo-data.
std::string DefaultDataFolder();

}  // namespace ponzo::session
