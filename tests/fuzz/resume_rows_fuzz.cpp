// A data file's bytes read by resume against a session's plan (the first byte picks
// a session with a conditions table or one recorded by hand): no crash; a refusal
// names the file and, for a row at fault, its line; an accepted file reads the same
// once its cut-short last line is dropped, and takes the row that the session would
// write next, whether it ends the trial or the window closes during it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/convert.h"
#include "data/columns.h"
#include "data/record.h"
#include "session/session.h"
#include "fuzz_check.h"

namespace {

using ponzo::fuzz::Fail;
using ponzo::Parameter;
using ponzo::session::ReadRowsAgainstPlan;
using ponzo::session::ResumeError;
using ponzo::session::RowsRead;
using ponzo::session::SessionPlan;

constexpr const char* kCsvPath = "P01_s2_20261215_140322.csv";

// A session as it starts, through its JSON as resume reads it. The table has texts
// that need quoting in the data file, non-ASCII, its length column last and a
// hexadecimal length (written as its decimal value).
SessionPlan MakeSession(bool withTable) {
    ponzo::session::SessionInfo info;
    info.programVersion = "0.1.0";
    info.startTime = "2026-12-15T14:03:22.517+09:00";
    info.participant = "P01, \"Ö\"";
    info.session = 2;
    info.screen = {.widthPx = 1920, .heightPx = 1080, .devicePixelRatio = 1.25, .physicalWidthMm = 520,
                   .physicalHeightMm = 290};
    ponzo::session::Conditions conditions;
    if (withTable) {
        info.conditions = ponzo::session::ConditionsFile{"table.tsv",
                                                         "name\tkind\tblock\tnote\tlength\n"
                                                         "short\t1\t1\tplain\t80\n"
                                                         "long, \"wide\"\t0\t2\ta, b\t0x78\n"
                                                         "窓の既定\t0\t2\t\"quoted\"\t100\n"};
        // Kept in the JSON, the table is read as resume reads it: a quote in a name is
        // refused for new tables but may stand in files of earlier sessions.
        conditions = ponzo::session::ReadConditions(info.conditions->content, ponzo::NameRule::Kept);
        info.order = ponzo::session::Order::Random;
        info.seed = 7;
        info.repetitions = 2;
        info.start = {.balanced = true, .min = 1, .max = 5};
        for (const auto& c : conditions.rows) info.conditionNames.push_back(c.name);
        info.planned = ponzo::session::MakePlan(conditions.rows.size(), info.repetitions, info.order, info.start,
                                                info.seed);
    }
    info.columns = ponzo::data::DataColumns(conditions.extraColumns);
    return ponzo::session::ReadSessionPlan(ponzo::session::SessionJson(info), "P01_s2_20261215_140322.json");
}

const SessionPlan& Session(bool withTable) {
    static const SessionPlan table = MakeSession(true), byHand = MakeSession(false);
    return withTable ? table : byHand;
}

// The row the session writes for its next trial, after `done` trials: the plan's
// trial with its condition's texts and start values, any settings.
ponzo::data::TrialRecord NextRow(const SessionPlan& s, std::size_t done, ponzo::data::EndedBy how) {
    ponzo::data::TrialRecord r;
    r.participant = s.info.participant;
    r.session = s.info.session;
    r.trial = static_cast<int>(done) + 1;
    r.repetition = 1;
    for (std::size_t p = 0; p < r.parameters.size(); ++p) r.parameters[p] = ponzo::DefaultText(static_cast<Parameter>(p));
    int upperOffset = 0, lowerOffset = 0;
    if (s.info.conditions) {
        const auto& plan = s.info.planned.at(done);
        const auto& condition = s.conditions.rows.at(plan.condition);
        r.trial = plan.trial;
        r.repetition = plan.repetition;
        r.condition = condition.name;
        r.extras = condition.extras;
        for (const auto& [parameter, value] : condition.values) r.parameters[static_cast<std::size_t>(parameter)] = value;
        upperOffset = plan.upperOffset;
        lowerOffset = plan.lowerOffset;
    }
    const std::int32_t length = *ponzo::TryParseInteger(r.parameters[static_cast<std::size_t>(Parameter::Length)]);
    r.upperStart = ponzo::session::StartValue(length, upperOffset);
    r.lowerStart = ponzo::session::StartValue(length, lowerOffset);
    r.upperSetting = r.upperStart + 3;
    r.lowerSetting = r.lowerStart - 2;
    r.upperSteps = 3;
    r.lowerSteps = 2;
    r.durationMs = 4100;
    r.endedBy = how;
    r.localTime = "2026-12-15T14:04:01.002+09:00";
    return r;
}

std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

RowsRead Read(const SessionPlan& s, std::string_view csv, const char* what) {
    try {
        return ReadRowsAgainstPlan(s, csv, kCsvPath);
    } catch (const ResumeError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        Fail(what, csv);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const SessionPlan& s = Session(data[0] % 2 == 0);
    const std::string_view csv(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool table = s.info.conditions.has_value();

    RowsRead read;
    try {
        read = ReadRowsAgainstPlan(s, csv, kCsvPath);
    } catch (const ResumeError& e) {
        const std::string message = e.what();
        if (message.find(kCsvPath) == std::string::npos) Fail("a refusal that does not name the file", message);
        if (e.Line() < 0 || static_cast<std::size_t>(e.Line()) > LineCount(csv))
            Fail("a refusal at a line the file does not have", message);
        const std::string line = std::to_string(e.Line());
        if (e.Line() > 0 && message.find("line " + line) == std::string::npos &&
            message.find("row " + line) == std::string::npos &&
            !(e.Line() == 1 && message.find("header") != std::string::npos))
            Fail("a refusal that does not say its line", message);
        return 0;
    }

    if (table && read.done > s.info.planned.size()) Fail("more trials done than planned", csv);
    if (read.completeBytes > csv.size()) Fail("more complete bytes than the file has", csv);
    const std::string_view complete = csv.substr(0, read.completeBytes);
    const RowsRead again = Read(s, complete, "the file without its cut-short line is refused");
    if (again.done != read.done || again.completeBytes != complete.size())
        Fail("the file without its cut-short line reads otherwise", csv);

    if (table && read.done == s.info.planned.size()) return 0;  // complete: nothing comes next
    for (const auto how : {ponzo::data::EndedBy::Button, ponzo::data::EndedBy::Closed}) {
        const std::string longer = std::string(complete) + ponzo::data::RowLine(NextRow(s, read.done, how));
        const RowsRead next = Read(s, longer, "the session's next row is refused");
        const std::size_t expected = read.done + (table && how == ponzo::data::EndedBy::Closed ? 0 : 1);
        if (next.done != expected || next.completeBytes != longer.size())
            Fail("the session's next row does not count as it should", longer);
    }
    return 0;
}
