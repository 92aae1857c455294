#pragma once
// Forced-choice data files for the report's tests: the procedure itself picks each
// d, a simulated observer answers, and the data layer's writer makes the rows, so
// the files are the ones a session writes.
#include <filesystem>
#include <string>
#include <vector>

#include "../data/jspsych_csv.h"
#include "data/csv.h"
#include "data/record.h"
#include "data/session_json.h"
#include "fixture.h"
#include "forced_choice/run.h"
#include "forced_choice/simulated_observer.h"

namespace ponzo::report::testing_support {

struct ChoiceCondition {
    std::string name;
    int length = 100;
    forced_choice::TrueFunction upper, lower;
};

// A session's rows: every track's trials, interleaved as the procedure orders them.
inline std::vector<data::ChoiceRecord> ChoiceSession(const std::string& participant,
                                                     const std::vector<ChoiceCondition>& conditions, int trials,
                                                     std::uint64_t seed, int minD = -30, int maxD = 30) {
    forced_choice::Settings settings;
    settings.minD = minD;
    settings.maxD = maxD;
    settings.trials.assign(2 * conditions.size(), trials);
    settings.seed = seed;
    std::vector<forced_choice::TrueFunction> truths;
    for (const ChoiceCondition& c : conditions) {
        truths.push_back(c.upper);
        truths.push_back(c.lower);
    }
    forced_choice::SimulatedObserver observer(truths, seed ^ 0x5DEECE66DULL);
    forced_choice::Procedure procedure(settings);
    std::vector<data::ChoiceRecord> rows;
    std::vector<int> perTrack(truths.size(), 0);
    while (!procedure.Finished()) {
        const forced_choice::Trial next = procedure.Next();
        const ChoiceCondition& c = conditions[forced_choice::ConditionOf(next.track)];
        data::ChoiceRecord r;
        r.participant = participant;
        r.session = 1;
        r.trial = next.number;
        r.repetition = ++perTrack[next.track];
        r.condition = c.name;
        for (std::size_t p = 0; p < kFieldParameterCount; ++p) r.parameters[p] = kParameters[p].defaultText;
        r.parameters[static_cast<std::size_t>(Parameter::Length)] = std::to_string(c.length);
        r.lowerBar = forced_choice::BarOf(next.track) == forced_choice::Bar::Lower;
        r.d = next.d;
        r.comparisonLength = c.length + next.d;
        r.longer = observer.Answer(next.track, next.d);
        r.responseMs = 700;
        r.localTime = "2026-12-15T14:03:22.517+09:00";
        procedure.Answer(r.longer);
        const forced_choice::Track& track = procedure.TrackAt(next.track);
        r.muMean = track.Mu().mean;
        r.muSd = track.Mu().sd;
        r.sigmaMean = track.Sigma().mean;
        r.sigmaSd = track.Sigma().sd;
        rows.push_back(std::move(r));
    }
    return rows;
}

inline std::string ChoiceText(const std::vector<data::ChoiceRecord>& rows) {
    std::string text = data::CsvLine(data::ChoiceDataColumns({}));
    for (const data::ChoiceRecord& r : rows) text += data::ChoiceRowLine(r);
    return text;
}

// The file and, with a pitch above 0, the JSON of a forced-choice session beside it.
inline void WriteChoiceSession(const std::filesystem::path& csv, const std::vector<data::ChoiceRecord>& rows,
                               double pitchMm = 0) {
    WriteText(csv, ChoiceText(rows));
    if (pitchMm <= 0) return;
    data::SessionFile f = data::ReadSessionJson(SessionJsonText(rows.front().participant, "", pitchMm), false);
    f.columns = data::ChoiceDataColumns({});
    f.forcedChoice = data::ForcedChoiceFacts{40, -30, 30, 61, 21, 11, 0.5, 0.1};
    std::filesystem::path json = csv;
    json.replace_extension(".json");
    WriteText(json, data::WriteSessionJson(f));
}

// The row jsPsych keeps of a forced-choice trial of ponzo online: the file's
// columns with the writer's fields, the page's figures given, jsPsych's own.
inline ponzo::testing_support::JsPsychRow ChoicePonzoRow(
    const data::ChoiceRecord& record, const std::vector<std::pair<data::BrowserColumn, std::string>>& browser,
    int index) {
    ponzo::testing_support::JsPsychRow row;
    const std::vector<std::string> names = data::ChoiceDataColumns({});
    const std::vector<std::string> fields = data::ChoiceRowFields(record);
    for (std::size_t i = 0; i < names.size(); ++i) row.emplace_back(names[i], fields[i]);
    for (const auto& [column, value] : browser) row.emplace_back(std::string(data::NameOf(column)), value);
    row.emplace_back(std::string(data::kTrialTypeColumn), std::string(data::kPonzoTrialType));
    row.emplace_back(std::string(data::kTrialIndexColumn), std::to_string(index));
    row.emplace_back(std::string(data::kPluginVersionColumn), "0.3.0");
    row.emplace_back(std::string(data::kTimeElapsedColumn), std::to_string(1000 * (index + 1)));
    return row;
}

}  // namespace ponzo::report::testing_support
