#include "session/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/convert.h"
#include "core/read_file.h"
#include "data/csv.h"
#include "data/rows.h"

namespace ponzo::session {
namespace {

std::string ReadWhole(const std::string& path) {
    std::string why;
    auto text = ReadSmallFile(path, std::string::npos, why);
    if (!text) throw ResumeError("cannot read '" + path + "': " + why);
    return std::move(*text);
}

std::vector<std::string> Names(const Conditions& conditions) {
    std::vector<std::string> names;
    for (const Condition& c : conditions.rows) names.push_back(c.name);
    return names;
}

std::string TrialText(int trial) { return "trial " + std::to_string(trial); }

// A session's files, read and checked.
struct Loaded {
    SessionInfo info;
    Conditions conditions;
    std::string csvPath, jsonPath;
    std::string text;               // the data file
    std::size_t completeBytes = 0;  // its rows that end with their line end
    std::size_t done = 0;           // as Session::Recorded
};

std::string BaseOf(const std::string& given) {
    std::string base = given;
    for (const char* extension : {".csv", ".json"})
        if (base.ends_with(extension)) base.resize(base.size() - std::strlen(extension));
    return base;
}

void LoadJson(Loaded& s) {
    std::string sha;
    try {
        s.info = ReadSessionJson(ReadWhole(s.jsonPath), &sha);
    } catch (const JsonError& e) {
        throw ResumeError("'" + s.jsonPath + "' is no session file of this program: " + e.what());
    }
    SessionInfo& info = s.info;
    if (info.conditions) {
        if (Sha256Hex(info.conditions->content) != sha)
            throw ResumeError("the conditions table kept in '" + s.jsonPath + "' does not match its SHA-256");
        try {
            s.conditions = ReadConditions(info.conditions->content);
        } catch (const TableError& e) {
            throw ResumeError("the conditions table kept in '" + s.jsonPath + "' is not usable: " + e.what());
        }
        // The plan must come out of its seed again: another build or an edited file
        // would otherwise continue a different session.
        const auto again = MakePlan(s.conditions.rows.size(), info.repetitions, info.order, info.start, info.seed);
        const auto names = Names(s.conditions);
        bool same = again.size() == info.planned.size();
        for (std::size_t k = 0; same && k < again.size(); ++k) {
            const PlannedTrial& a = again[k];
            const PlannedTrial& b = info.planned[k];
            same = a.trial == b.trial && a.repetition == b.repetition && a.upperOffset == b.upperOffset &&
                   a.lowerOffset == b.lowerOffset && names[a.condition] == info.conditionNames.at(b.condition);
        }
        if (!same)
            throw ResumeError("the planned trials in '" + s.jsonPath +
                              "' are not the ones its seed, order and conditions give");
        info.planned = again;
        info.conditionNames = names;
    }
    if (info.columns != data::DataColumns(s.conditions.extraColumns))
        throw ResumeError("the columns in '" + s.jsonPath + "' are not those of its conditions table");
}

// Checks one row against the session and, with a table, against its planned trial.
void CheckRow(const Loaded& s, const data::TrialRecord& row, const PlannedTrial* plan, int trial,
              const std::function<ResumeError(const std::string&)>& mismatch) {
    const SessionInfo& info = s.info;
    if (row.participant != info.participant || row.session != info.session)
        throw mismatch("another participant or session");
    if (row.trial != trial) throw mismatch(TrialText(row.trial) + " is not in its place");
    if (!plan) return;
    const Condition& condition = s.conditions.rows[plan->condition];
    if (row.condition != condition.name || row.repetition != plan->repetition)
        throw mismatch(TrialText(trial) + " should be condition '" + condition.name + "', repetition " +
                       std::to_string(plan->repetition));
    for (std::size_t e = 0; e < condition.extras.size(); ++e)
        if (row.extras[e] != condition.extras[e])
            throw mismatch("the column '" + s.conditions.extraColumns[e] + "' differs from the conditions table");
    for (const auto& [parameter, value] : condition.values)
        if (row.parameters[static_cast<std::size_t>(parameter)] != data::ParameterValueText(value))
            throw mismatch("the column '" + std::string(InfoOf(parameter).column) +
                           "' differs from the conditions table");
    const auto length = TryParseInteger(row.parameters[static_cast<std::size_t>(Parameter::Length)]);
    if (!length || row.upperStart != StartValue(*length, plan->upperOffset) ||
        row.lowerStart != StartValue(*length, plan->lowerOffset))
        throw mismatch(TrialText(trial) + " started its bars elsewhere than planned");
}

// Reads the data file's rows against the plan. After a row ended by closing the
// window comes the same planned trial again; files of the first format version went
// on with the next one, so that is taken too (the closed trial stays unmeasured).
void LoadRows(Loaded& s) {
    const SessionInfo& info = s.info;
    const bool table = info.conditions.has_value();
    s.text = ReadWhole(s.csvPath);
    std::optional<data::RowReader> rows;
    try {
        rows.emplace(data::TextSource(s.text));
    } catch (const data::FormatError& e) {
        throw ResumeError("the header of '" + s.csvPath + "' is not the columns its JSON names: " + e.what());
    }
    if (rows->Header() != info.columns)
        throw ResumeError("the header of '" + s.csvPath + "' is not the columns its JSON names");
    bool closedBefore = false;
    int lastTrial = 0;
    for (;;) {
        const auto mismatch = [&](const std::string& what) {
            return ResumeError("row " + std::to_string(rows->Line()) + " of '" + s.csvPath +
                               "' does not match its JSON: " + what);
        };
        data::TrialRecord row;
        try {
            if (!rows->Next()) break;
            row = data::ReadRecord(*rows);
        } catch (const data::FormatError& e) {
            throw ResumeError("'" + s.csvPath + "' is not a data file: line " + std::to_string(e.Line()) + ": " +
                              e.what());
        }
        if (table && closedBefore && row.trial == lastTrial + 1) ++s.done;  // a file of the first version
        if (table && s.done >= info.planned.size())
            throw mismatch("more rows than the " + std::to_string(info.planned.size()) + " planned trials");
        const PlannedTrial* plan = table ? &info.planned[s.done] : nullptr;
        CheckRow(s, row, plan, plan ? plan->trial : static_cast<int>(s.done) + 1, mismatch);
        closedBefore = row.endedBy == data::EndedBy::Closed;
        lastTrial = row.trial;
        if (!(table && closedBefore)) ++s.done;
    }
    s.completeBytes = rows->CompleteBytes();
}

Loaded Load(const std::string& given) {
    const std::string base = BaseOf(given);
    Loaded s;
    s.csvPath = base + ".csv";
    s.jsonPath = base + ".json";
    LoadJson(s);
    LoadRows(s);
    return s;
}

}  // namespace

std::string DefaultDataFolder() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/ponzo-data";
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
    if (setup.conditionsFile) {
        s.conditions_ = ReadConditions(setup.conditionsFile->content);
        CheckStartRule(s.conditions_, setup.start);
        info.order = setup.order;
        info.seed = setup.seed;
        info.repetitions = setup.repetitions;
        info.start = setup.start;
        info.conditionNames = Names(s.conditions_);
        info.planned = MakePlan(s.conditions_.rows.size(), setup.repetitions, setup.order, setup.start, setup.seed);
    }
    info.columns = data::DataColumns(s.conditions_.extraColumns);

    std::error_code ec;
    std::filesystem::create_directories(setup.folder, ec);
    if (ec) throw FileError("cannot create the folder '" + setup.folder + "': " + ec.message());
    const std::string base = setup.folder + "/" + DataBaseName(setup.participant, setup.session, start);
    s.jsonPath_ = base + ".json";
    // The data file claims the name first, so an existing session is never touched.
    s.file_ = std::make_unique<DataFile>(DataFile::Create(base + ".csv", data::CsvLine(info.columns), std::move(calls)));
    try {
        WriteNewFile(s.jsonPath_, SessionJson(info));
    } catch (const FileError&) {
        ::unlink(s.file_->Path().c_str());
        throw;
    }
    return s;
}

Session Session::Resume(const std::string& given, std::string* note, FileCalls calls) {
    Loaded loaded = Load(given);
    if (loaded.info.conditions && loaded.done >= loaded.info.planned.size())
        throw ResumeError("the session in '" + loaded.csvPath + "' is complete: all " +
                          std::to_string(loaded.info.planned.size()) + " trials are recorded");
    if (loaded.completeBytes < loaded.text.size() && note)
        *note = "the last line of '" + loaded.csvPath + "' was cut short (" +
                std::to_string(loaded.text.size() - loaded.completeBytes) + " bytes of a trial in progress) and is dropped";
    Session s;
    s.info_ = std::move(loaded.info);
    s.conditions_ = std::move(loaded.conditions);
    s.jsonPath_ = loaded.jsonPath;
    try {
        loaded.text.resize(loaded.completeBytes);
        s.file_ = std::make_unique<DataFile>(DataFile::Append(loaded.csvPath, loaded.text, std::move(calls)));
    } catch (const FileError& e) {
        throw ResumeError(e.what());
    }
    s.recorded_ = loaded.done;
    return s;
}

std::size_t CheckSessionFiles(const std::string& path) { return Load(path).done; }

const PlannedTrial* Session::Current() const {
    if (!HasTable() || recorded_ >= info_.planned.size()) return nullptr;
    return &info_.planned[recorded_];
}

const Condition* Session::CurrentCondition() const {
    const PlannedTrial* plan = Current();
    return plan ? &conditions_.rows[plan->condition] : nullptr;
}

bool Session::Record(TrialRecord record) {
    record.participant = info_.participant;
    record.session = info_.session;
    record.trial = TrialNumber();
    record.repetition = 1;
    if (const PlannedTrial* plan = Current()) {
        record.repetition = plan->repetition;
        record.condition = CurrentCondition()->name;
        record.extras = CurrentCondition()->extras;
    }
    // A planned trial closed before its end is no measurement: it stays to be run.
    if (!(HasTable() && record.endedBy == EndedBy::Closed)) ++recorded_;
    return file_->Add(data::RowLine(record));
}

}  // namespace ponzo::session
