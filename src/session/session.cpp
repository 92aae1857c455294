#include "session/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/convert.h"
#include "core/read_file.h"
#include "session/csv.h"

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

std::string Trial(std::size_t index) { return "trial " + std::to_string(index + 1); }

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
    info.columns = DataColumns(s.conditions_.extraColumns);

    std::error_code ec;
    std::filesystem::create_directories(setup.folder, ec);
    if (ec) throw FileError("cannot create the folder '" + setup.folder + "': " + ec.message());
    const std::string base = setup.folder + "/" + DataBaseName(setup.participant, setup.session, start);
    s.jsonPath_ = base + ".json";
    // The data file claims the name first, so an existing session is never touched.
    s.file_ = std::make_unique<DataFile>(DataFile::Create(base + ".csv", CsvLine(info.columns), std::move(calls)));
    try {
        WriteNewFile(s.jsonPath_, SessionJson(info));
    } catch (const FileError&) {
        ::unlink(s.file_->Path().c_str());
        throw;
    }
    return s;
}

Session Session::Resume(const std::string& given, std::string* note, FileCalls calls) {
    std::string base = given;
    for (const char* extension : {".csv", ".json"})
        if (base.ends_with(extension)) base.resize(base.size() - std::strlen(extension));
    const std::string csvPath = base + ".csv";
    Session s;
    s.jsonPath_ = base + ".json";

    std::string sha;
    try {
        s.info_ = ReadSessionJson(ReadWhole(s.jsonPath_), &sha);
    } catch (const JsonError& e) {
        throw ResumeError("'" + s.jsonPath_ + "' is no session file of this program: " + e.what());
    }
    SessionInfo& info = s.info_;
    if (info.conditions) {
        if (Sha256Hex(info.conditions->content) != sha)
            throw ResumeError("the conditions table kept in '" + s.jsonPath_ + "' does not match its SHA-256");
        try {
            s.conditions_ = ReadConditions(info.conditions->content);
        } catch (const TableError& e) {
            throw ResumeError("the conditions table kept in '" + s.jsonPath_ + "' is not usable: " + e.what());
        }
        // The plan must come out of its seed again: another build or an edited file
        // would otherwise continue a different session.
        const auto again =
            MakePlan(s.conditions_.rows.size(), info.repetitions, info.order, info.start, info.seed);
        const auto names = Names(s.conditions_);
        bool same = again.size() == info.planned.size();
        for (std::size_t k = 0; same && k < again.size(); ++k) {
            const PlannedTrial& a = again[k];
            const PlannedTrial& b = info.planned[k];
            same = a.trial == b.trial && a.repetition == b.repetition && a.upperOffset == b.upperOffset &&
                   a.lowerOffset == b.lowerOffset && names[a.condition] == info.conditionNames.at(b.condition);
        }
        if (!same)
            throw ResumeError("the planned trials in '" + s.jsonPath_ +
                              "' are not the ones its seed, order and conditions give");
        info.planned = again;
        info.conditionNames = names;
    }
    if (info.columns != DataColumns(s.conditions_.extraColumns))
        throw ResumeError("the columns in '" + s.jsonPath_ + "' are not those of its conditions table");

    const std::string text = ReadWhole(csvPath);
    CsvText csv;
    try {
        csv = ReadCsv(text);
    } catch (const CsvError& e) {
        throw ResumeError("'" + csvPath + "' is not a data file: " + e.what());
    }
    if (csv.records.empty() || csv.records.front() != info.columns)
        throw ResumeError("the header of '" + csvPath + "' is not the columns its JSON names");
    const std::size_t rows = csv.records.size() - 1;
    if (s.HasTable() && rows >= info.planned.size())
        throw ResumeError("the session in '" + csvPath + "' is complete: all " + std::to_string(rows) +
                          " trials are recorded");

    const auto column = [&](const char* name) {
        std::size_t k = 0;
        while (info.columns[k] != name) ++k;
        return k;
    };
    const std::size_t extrasAt = column("condition") + 1;
    for (std::size_t r = 0; r < rows; ++r) {
        const auto& row = csv.records[r + 1];
        const auto mismatch = [&](const std::string& what) {
            return ResumeError("row " + std::to_string(r + 2) + " of '" + csvPath + "' does not match its JSON: " +
                               what);
        };
        if (row.size() != info.columns.size()) throw mismatch("it has " + std::to_string(row.size()) + " fields");
        if (row[column("participant")] != info.participant || row[column("session")] != std::to_string(info.session))
            throw mismatch("another participant or session");
        if (row[column("trial")] != std::to_string(r + 1)) throw mismatch(Trial(r) + " is not in its place");
        if (!s.HasTable()) continue;
        const PlannedTrial& plan = info.planned[r];
        const Condition& condition = s.conditions_.rows[plan.condition];
        if (row[column("condition")] != condition.name || row[column("repetition")] != std::to_string(plan.repetition))
            throw mismatch(Trial(r) + " should be condition '" + condition.name + "', repetition " +
                           std::to_string(plan.repetition));
        for (std::size_t e = 0; e < condition.extras.size(); ++e)
            if (row[extrasAt + e] != condition.extras[e])
                throw mismatch("the column '" + s.conditions_.extraColumns[e] + "' differs from the conditions table");
        for (const auto& [parameter, value] : condition.values)
            if (row[column(InfoOf(parameter).column)] != ParameterValueText(value))
                throw mismatch("the column '" + std::string(InfoOf(parameter).column) +
                               "' differs from the conditions table");
        const auto length = TryParseInteger(row[column("length")]);
        if (!length || row[column("upper_start")] != std::to_string(StartValue(*length, plan.upperOffset)) ||
            row[column("lower_start")] != std::to_string(StartValue(*length, plan.lowerOffset)))
            throw mismatch(Trial(r) + " started its bars elsewhere than planned");
    }
    if (csv.cutShort && note)
        *note = "the last line of '" + csvPath + "' was cut short (" + std::to_string(text.size() - csv.completeBytes) +
                " bytes of a trial in progress) and is dropped";
    try {
        s.file_ = std::make_unique<DataFile>(DataFile::Append(csvPath, text.substr(0, csv.completeBytes), std::move(calls)));
    } catch (const FileError& e) {
        throw ResumeError(e.what());
    }
    s.recorded_ = rows;
    return s;
}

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
    ++recorded_;
    return file_->Add(CsvLine(RowFields(record)));
}

}  // namespace ponzo::session
