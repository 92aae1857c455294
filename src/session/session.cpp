/*
 * Starts a session, takes up an interrupted one, and turns each ended trial or answer into a row
 * of the data file. A session is two files with one base name: the JSON holds the setup and the
 * plan, the CSV the rows. Start makes both. Resume reads both and goes through the rows in order,
 * against the plan or against a forced-choice procedure run again from its settings, and refuses
 * at the first difference. After that recorded_ says how far the session has come, and a
 * forced-choice session moves its procedure along with it.
 */
#include "session/session.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "core/convert.h"
#include "core/error_text.h"
#include "platform/files.h"
#include "data/csv.h"
#include "data/rows.h"

namespace ponzo::session {
namespace {

std::string ReadWhole(const std::string& path) {
    std::string why;
    auto text = platform::ReadSmallFile(path, std::string::npos, why);
    if (!text) throw ResumeError("cannot read '" + path + "': " + why);
    return std::move(*text);
}

std::vector<std::string> Names(const Conditions& conditions) {
    std::vector<std::string> names;
    for (const Condition& c : conditions.rows) names.push_back(c.name);
    return names;
}

std::string TrialText(int trial) { return "trial " + std::to_string(trial); }

// Either file of the pair or the bare name leads to the same session: "p1.csv", "p1.json" and "p1"
// all give "p1".
std::string BaseOf(const std::string& given) {
    std::string base = given;
    for (const char* extension : {".csv", ".json"})
        if (base.ends_with(extension)) base.resize(base.size() - std::strlen(extension));
    return base;
}

// Checks one row against the session and, with a table, against its planned trial.
void CheckRow(const SessionPlan& s, const data::TrialRecord& row, const PlannedTrial* plan, int trial,
              const std::function<ResumeError(const std::string&)>& mismatch) {
    const SessionInfo& info = s.info;
    if (row.participant != info.participant || row.session != info.session)
        throw mismatch("another participant or session");
    if (row.trial != trial) throw mismatch(TrialText(row.trial) + " is not in its place");
    // By hand nothing was planned, so the participant, the session and the trial's number are all
    // that can be checked.
    if (!plan) return;
    const Condition& condition = s.conditions.rows[plan->condition];
    if (row.condition != condition.name || row.repetition != plan->repetition)
        throw mismatch(TrialText(trial) + " should be condition '" + condition.name + "', repetition " +
                       std::to_string(plan->repetition));
    for (std::size_t e = 0; e < condition.extras.size(); ++e)
        if (row.extras[e] != condition.extras[e])
            throw mismatch("the column '" + s.conditions.extraColumns[e] + "' differs from the conditions table");
    // Only the parameters the table sets are compared; the others came from the window's fields.
    // The table's text goes through ParameterValueText because the row was written that way, with
    // an integer as its decimal value.
    for (const auto& [parameter, value] : condition.values)
        if (row.parameters[static_cast<std::size_t>(parameter)] != data::ParameterValueText(value))
            throw mismatch("the column '" + std::string(InfoOf(parameter).column) +
                           "' differs from the conditions table");
    // The offsets count from the row's own length: with length 200 and an upper offset of -12 the
    // upper bar must have started at 188. A length that is no integer is refused.
    const auto length = TryParseInteger(row.parameters[static_cast<std::size_t>(Parameter::Length)]);
    if (!length || row.upperStart != StartValue(*length, plan->upperOffset) ||
        row.lowerStart != StartValue(*length, plan->lowerOffset))
        throw mismatch(TrialText(trial) + " started its bars elsewhere than planned");
}

// A forced-choice file's rows, each the trial the procedure shows after the answers
// before it: its answer is taken in turn, and what the row says of the trial and of
// the posterior after it must be what the procedure gives.
RowsRead ReadChoiceRows(const SessionPlan& s, std::string_view csv, const std::string& csvPath) {
    const SessionInfo& info = s.info;
    std::optional<data::ChoiceRowReader> rows;
    try {
        rows.emplace(data::TextSource(csv), info.columns);
    } catch (const data::FormatError& e) {
        throw ResumeError("the header of '" + csvPath + "' is not the columns its JSON names: " + e.what(),
                          e.Line());
    }
    RowsRead read;
    // The procedure is made inside the result, so that after the last row it has taken all
    // recorded answers and Resume can hand it to the session to go on from there.
    read.choice.emplace(ChoiceSettings(info, s.conditions.rows.size()));
    forced_choice::Procedure& run = *read.choice;
    for (;;) {
        const auto mismatch = [&](const std::string& what) {
            return ResumeError("row " + std::to_string(rows->Line()) + " of '" + csvPath +
                                   "' does not match its JSON: " + what,
                               rows->Line());
        };
        data::ChoiceRecord row;
        try {
            if (!rows->Next()) break;
            row = rows->Record();
        } catch (const data::FormatError& e) {
            throw ResumeError("'" + csvPath + "' is not a data file: line " + std::to_string(e.Line()) + ": " +
                                  e.what(),
                              e.Line());
        }
        // A finished procedure has no further trial to compare a row with, so this comes before
        // ChoiceTrialOf.
        if (run.Finished())
            throw mismatch("more rows than the " + std::to_string(run.TotalTrials()) + " trials of its procedure");
        if (row.participant != info.participant || row.session != info.session)
            throw mismatch("another participant or session");
        const ChoiceTrial t = ChoiceTrialOf(run, s.conditions);
        if (row.trial != t.number) throw mismatch(TrialText(row.trial) + " is not in its place");
        const std::string bar = forced_choice::BarName(t.bar);
        // In a forced-choice row the repetition is the trial's number within its track, while the
        // trial column counts through the whole session.
        if (row.condition != t.condition->name || row.lowerBar != (t.bar == forced_choice::Bar::Lower) ||
            row.d != t.d || row.repetition != t.ofTrack)
            throw mismatch(TrialText(t.number) + " should ask about condition '" + t.condition->name + "', the " +
                           bar + " bar, at d = " + std::to_string(t.d) + " (its track's trial " +
                           std::to_string(t.ofTrack) + ")");
        if (row.extras != t.condition->extras)
            throw mismatch("a column of the conditions table differs from the table");
        for (std::size_t p = 0; p < kFieldParameterCount; ++p)
            if (row.parameters[p] != data::ParameterValueText(t.parameters[p]))
                throw mismatch("the column '" + std::string(kParameters[p].column) +
                               "' differs from the conditions table");
        if (row.comparisonLength != t.comparisonLength)
            throw mismatch("the comparison_length is not length + d");
        // The trial was taken before the answer and the posterior is read after it, the same order
        // in which Session::Answer makes a row. Answering earlier would compare the row with the
        // following trial.
        run.Answer(row.longer);
        const data::ChoiceRecord again = ChoiceRowOf(info.participant, info.session, t, run, row.longer);
        // Both sides are compared as the text SummaryText gives, not as doubles, because the row
        // was read back from written digits and the worked value was not. Differences that the
        // text does not show are no mismatch.
        for (const auto& [written, worked] : {std::pair{row.muMean, again.muMean}, std::pair{row.muSd, again.muSd},
                                               std::pair{row.sigmaMean, again.sigmaMean},
                                               std::pair{row.sigmaSd, again.sigmaSd}})
            if (data::SummaryText(written) != data::SummaryText(worked))
                throw mismatch("the posterior after " + TrialText(t.number) +
                               " is not the one its answers give");
        ++read.done;
    }
    read.completeBytes = rows->CompleteBytes();
    return read;
}

// Takes the plan by value and hands it back, so that ReadSessionPlan can return through it. A
// session by hand has no table and so no extra columns to expect.
SessionPlan CheckedColumns(SessionPlan s, const std::string& jsonPath) {
    const auto& extras = s.conditions.extraColumns;
    const bool choice = s.info.procedure == ProcedureKind::ForcedChoice;
    if (s.info.columns != (choice ? data::ChoiceDataColumns(extras) : data::DataColumns(extras)))
        throw ResumeError("the columns in '" + jsonPath + "' are not those of its conditions table");
    return s;
}

// A session's files, read and checked.
struct Loaded {
    SessionPlan plan;
    std::string csvPath, jsonPath;
    std::string text;  // the data file
    RowsRead rows;
};

Loaded Load(const std::string& given) {
    const std::string base = BaseOf(given);
    Loaded s;
    s.csvPath = base + ".csv";
    s.jsonPath = base + ".json";
    s.plan = ReadSessionPlan(ReadWhole(s.jsonPath), s.jsonPath);
    // The text is kept beside the rows read from it: Resume compares its size with the bytes of
    // the complete rows and passes that part on to DataFile::Append.
    s.text = ReadWhole(s.csvPath);
    s.rows = ReadRowsAgainstPlan(s.plan, s.text, s.csvPath);
    return s;
}

}  // namespace

// Checks the JSON against itself before a row is looked at: the kept table against its hash, the
// planned trials against the seed and the table, and the columns against the table. What it
// returns can be indexed by the table's rows.
SessionPlan ReadSessionPlan(std::string_view json, const std::string& jsonPath) {
    SessionPlan s;
    std::string sha;
    try {
        s.info = ReadSessionJson(json, &sha);
    } catch (const JsonError& e) {
        throw ResumeError("'" + jsonPath + "' is no session file of this program: " + e.what());
    }
    SessionInfo& info = s.info;
    if (info.conditions) {
        // The session goes by the copy of the table inside the JSON; the file it was started from
        // is not read again, so changing or deleting that file does not matter here.
        if (Sha256Hex(info.conditions->content) != sha)
            throw ResumeError("the conditions table kept in '" + jsonPath + "' does not match its SHA-256");
        try {
            // The table was checked when the session started, perhaps under rules
            // made stricter since; its files exist, so its names stand.
            s.conditions = ReadConditions(info.conditions->content, NameRule::Kept);
        } catch (const TableError& e) {
            throw ResumeError("the conditions table kept in '" + jsonPath + "' is not usable: " + e.what());
        }
        // The plan must come out of its seed again: another build or an edited file
        // would otherwise continue a different session. Its length is checked first,
        // so an edited repetition count cannot make a plan of millions of trials.
        // Forced choice plans no trials: its procedure picks each as it goes.
        if (info.procedure == ProcedureKind::ForcedChoice) {
            info.conditionNames = Names(s.conditions);
            return CheckedColumns(std::move(s), jsonPath);
        }
        const auto plannedTrials = [&] {
            throw ResumeError("the planned trials in '" + jsonPath +
                              "' are not the ones its seed, order and conditions give");
        };
        if (s.conditions.rows.size() * static_cast<std::size_t>(info.repetitions) != info.planned.size())
            plannedTrials();
        const auto again = MakePlan(s.conditions.rows.size(), info.repetitions, info.order, info.start, info.seed);
        const auto names = Names(s.conditions);
        bool same = again.size() == info.planned.size();
        for (std::size_t k = 0; same && k < again.size(); ++k) {
            const PlannedTrial& a = again[k];
            const PlannedTrial& b = info.planned[k];
            // a.condition is a row of the table and b.condition an index into the names as the
            // JSON lists them, so the two are compared by name and not by number.
            same = a.trial == b.trial && a.repetition == b.repetition && a.upperOffset == b.upperOffset &&
                   a.lowerOffset == b.lowerOffset && names[a.condition] == info.conditionNames.at(b.condition);
        }
        if (!same) plannedTrials();
        // From here the planned trials index conditions.rows directly, which CheckRow and
        // Session::CurrentCondition rely on. The JSON's own numbering is dropped together with its
        // list of names.
        info.planned = again;
        info.conditionNames = names;
    }
    return CheckedColumns(std::move(s), jsonPath);
}

// After a row ended by closing the window comes the same planned trial again; files
// of the first format version went on with the next one, so that is taken too (the
// closed trial stays unmeasured).
RowsRead ReadRowsAgainstPlan(const SessionPlan& s, std::string_view csv, const std::string& csvPath) {
    const SessionInfo& info = s.info;
    if (info.procedure == ProcedureKind::ForcedChoice) return ReadChoiceRows(s, csv, csvPath);
    const bool table = info.conditions.has_value();
    std::optional<data::RowReader> rows;
    try {
        rows.emplace(data::TextSource(csv));
    } catch (const data::FormatError& e) {
        throw ResumeError("the header of '" + csvPath + "' is not the columns its JSON names: " + e.what(),
                          e.Line());
    }
    if (rows->Header() != info.columns)
        throw ResumeError("the header of '" + csvPath + "' is not the columns its JSON names", 1);
    RowsRead read;
    bool closedBefore = false;
    int lastTrial = 0;
    for (;;) {
        const auto mismatch = [&](const std::string& what) {
            return ResumeError("row " + std::to_string(rows->Line()) + " of '" + csvPath +
                                   "' does not match its JSON: " + what,
                               rows->Line());
        };
        data::TrialRecord row;
        try {
            if (!rows->Next()) break;
            row = data::ReadRecord(*rows);
        } catch (const data::FormatError& e) {
            throw ResumeError("'" + csvPath + "' is not a data file: line " + std::to_string(e.Line()) + ": " +
                                  e.what(),
                              e.Line());
        }
        // If trial 4 was closed, read.done stays at 3. A next row numbered 4 is then checked
        // against the fourth planned trial again, while one numbered 5 first moves read.done to 4
        // and is checked against the fifth.
        if (table && closedBefore && row.trial == lastTrial + 1) ++read.done;  // a file of the first version
        // Must come before planned[read.done] is read, and after the step above, which can itself
        // move read.done to the end of the plan.
        if (table && read.done >= info.planned.size())
            throw mismatch("more rows than the " + std::to_string(info.planned.size()) + " planned trials");
        const PlannedTrial* plan = table ? &info.planned[read.done] : nullptr;
        CheckRow(s, row, plan, plan ? plan->trial : static_cast<int>(read.done) + 1, mismatch);
        closedBefore = row.endedBy == data::EndedBy::Closed;
        lastTrial = row.trial;
        // By hand no planned trial waits to be run again, so a closed one counts as done and the
        // next row carries the next number. Session::Record counts in the same way; the two must
        // agree, or a resumed session would give its rows wrong numbers.
        if (!(table && closedBefore)) ++read.done;
    }
    read.completeBytes = rows->CompleteBytes();
    return read;
}

std::string DefaultDataFolder() {
    // Linux: ~/ponzo-data, as ever; Windows: Documents\ponzo-data, where a user looks.
    return platform::DocumentsFolder() + (platform::kIsWindows ? "\\ponzo-data" : "/ponzo-data");
}

Session Session::Start(const SessionSetup& setup, const ScreenInfo& screen, const Stamp& start,
                       const std::string& programVersion, FileCalls calls) {
    Session s;
    SessionInfo& info = s.info_;
    info.programVersion = programVersion;
    info.startTime = start.iso;
    info.participant = setup.participant;
    info.session = setup.session;
    info.conditions = setup.conditionsFile;
    info.screen = screen;
    const bool choice = setup.procedure.procedure == ProcedureKind::ForcedChoice;
    if (choice && !setup.conditionsFile) throw std::invalid_argument("forced choice runs a conditions table");
    if (choice) {
        s.conditions_ = ReadConditions(setup.conditionsFile->content);
        CheckForcedChoiceTable(s.conditions_, setup.procedure.range);
        info.seed = setup.seed;
        info.conditionNames = Names(s.conditions_);
        info.procedure = ProcedureKind::ForcedChoice;
        info.trialsPerTrack = setup.procedure.trials;
        info.range = setup.procedure.range;
        // ChoiceSettings reads the seed, the range and the trials per track out of info, so these
        // must be set before this line.
        s.choice_.emplace(ChoiceSettings(info, s.conditions_.rows.size()));
    } else if (setup.conditionsFile) {
        s.conditions_ = ReadConditions(setup.conditionsFile->content);
        CheckStartRule(s.conditions_, setup.start);
        info.order = setup.order;
        info.seed = setup.seed;
        info.repetitions = setup.repetitions;
        info.start = setup.start;
        info.conditionNames = Names(s.conditions_);
        info.planned = MakePlan(s.conditions_.rows.size(), setup.repetitions, setup.order, setup.start, setup.seed);
    }
    // By hand neither branch above has run: no plan was made, and the columns are the adjustment
    // ones without extras.
    info.columns = choice ? data::ChoiceDataColumns(s.conditions_.extraColumns)
                          : data::DataColumns(s.conditions_.extraColumns);

    // The table has been read and checked above, before anything is made on the disk, so a table
    // that is refused leaves no folder or file behind.
    if (!platform::MakeFolders(setup.folder))
        throw FileError("cannot create the folder '" + setup.folder + "': " +
                        platform::ErrorText(platform::LastError()));
    const std::string base = platform::InFolder(setup.folder, DataBaseName(setup.participant, setup.session, start));
    s.jsonPath_ = base + ".json";
    // The data file claims the name first, so an existing session is never touched.
    s.file_ = std::make_unique<DataFile>(DataFile::Create(base + ".csv", data::CsvLine(info.columns), std::move(calls)));
    // A data file without its JSON could not be resumed, so when the JSON cannot be written the
    // new data file is taken away again and the error goes on to the caller.
    try {
        WriteNewFile(s.jsonPath_, SessionJson(info));
    } catch (const FileError&) {
        // The path is copied because the DataFile it is asked from is gone after the reset.
        const std::string made = s.file_->Path();
        s.file_.reset();  // closed first: Windows removes no open file
        platform::RemoveFile(made);
        throw;
    }
    return s;
}

Session Session::Resume(const std::string& given, std::string* note, FileCalls calls) {
    // Both files are read and checked before the data file is opened for appending, so a pair
    // refused here is left as it was.
    Loaded loaded = Load(given);
    const std::size_t planned = loaded.rows.choice ? static_cast<std::size_t>(loaded.rows.choice->TotalTrials())
                                                   : loaded.plan.info.planned.size();
    // A session by hand has no last trial and can be resumed at any length; only one with a table
    // can be complete.
    if (loaded.plan.info.conditions && loaded.rows.done >= planned)
        throw ResumeError("the session in '" + loaded.csvPath + "' is complete: all " + std::to_string(planned) +
                          " trials are recorded");
    // With 1000 bytes in the file and the last complete row ending at 940, the note speaks of 60
    // bytes. A null note only leaves out the message; the cut line is dropped all the same.
    if (loaded.rows.completeBytes < loaded.text.size() && note)
        *note = "the last line of '" + loaded.csvPath + "' was cut short (" +
                std::to_string(loaded.text.size() - loaded.rows.completeBytes) + " bytes of a trial in progress) and is dropped";
    Session s;
    s.info_ = std::move(loaded.plan.info);
    s.conditions_ = std::move(loaded.plan.conditions);
    s.jsonPath_ = loaded.jsonPath;
    try {
        // Only complete rows are passed on as the file's content, so that the next row does not
        // continue a half-written line.
        loaded.text.resize(loaded.rows.completeBytes);
        s.file_ = std::make_unique<DataFile>(DataFile::Append(loaded.csvPath, loaded.text, std::move(calls)));
    } catch (const FileError& e) {
        throw ResumeError(e.what());
    }
    s.recorded_ = loaded.rows.done;
    // The procedure has already taken the recorded answers while the rows were checked, so its
    // next trial is the one to show now.
    s.choice_ = std::move(loaded.rows.choice);
    return s;
}

// Makes the same checks as Resume but changes nothing, and also takes a complete session, which
// Resume refuses. The count leaves out planned trials that were closed and are still to be run.
std::size_t CheckSessionFiles(const std::string& path) { return Load(path).rows.done; }

// Null by hand, in a forced-choice session, which plans no trials, and once the whole plan is
// recorded. The pointer leads into the session's own plan, so it must not be kept beyond the
// session.
const PlannedTrial* Session::Current() const {
    if (!HasTable() || recorded_ >= info_.planned.size()) return nullptr;
    return &info_.planned[recorded_];
}

const Condition* Session::CurrentCondition() const {
    const PlannedTrial* plan = Current();
    return plan ? &conditions_.rows[plan->condition] : nullptr;
}

ChoiceTrial Session::CurrentChoice() const {
    if (!choice_) throw std::logic_error("an adjustment session has no forced-choice trial");
    return ChoiceTrialOf(*choice_, conditions_);
}

bool Session::Answer(bool longer, std::int64_t responseMs, const std::string& localTime) {
    // Taken before the answer, which moves the procedure on. The row below needs both: this trial
    // as it was shown and the posterior after its answer.
    const ChoiceTrial trial = CurrentChoice();
    choice_->Answer(longer);
    data::ChoiceRecord row = ChoiceRowOf(info_.participant, info_.session, trial, *choice_, longer);
    // These two cannot be worked out again from the answers, and ReadChoiceRows does not compare
    // them.
    row.responseMs = responseMs;
    row.localTime = localTime;
    // Counted whatever Add returns, since the procedure has taken the answer and cannot ask for it
    // again.
    ++recorded_;
    return file_->Add(data::ChoiceRowLine(row));
}

// Start and the check of a file's rows both get their settings here, from the fields the JSON
// keeps. If they differed, a resumed session would not be asked the trials its rows hold.
forced_choice::Settings ChoiceSettings(const SessionInfo& info, std::size_t conditions) {
    return ChoiceSettingsOf(info.range, info.trialsPerTrack, info.seed, conditions);
}

// Fills in the fields that say which trial this was, so the caller only needs to give what was
// measured; anything it put into the participant, session, trial or repetition is overwritten.
bool Session::Record(TrialRecord record) {
    if (choice_) throw std::logic_error("a forced-choice session records answers (Session::Answer)");
    record.participant = info_.participant;
    record.session = info_.session;
    // The number, the repetition and the condition are all taken before recorded_ moves on,
    // because Current goes by that count. Afterwards they would be those of the next trial.
    record.trial = TrialNumber();
    record.repetition = 1;
    if (const PlannedTrial* plan = Current()) {
        record.repetition = plan->repetition;
        record.condition = CurrentCondition()->name;
        record.extras = CurrentCondition()->extras;
    }
    // A planned trial closed before its end is no measurement: it stays to be run.
    if (!(HasTable() && record.endedBy == EndedBy::Closed)) ++recorded_;
    // The row of a closed trial is written too, though it was not counted. The next row then bears
    // the same trial number, which ReadRowsAgainstPlan accepts after a closed one.
    return file_->Add(data::RowLine(record));
}

}  // namespace ponzo::session
