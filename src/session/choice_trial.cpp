/*
 * Links the forced-choice procedure to the condition table and the data file. ChoiceSettingsOf
 * sets up the tracks, ChoiceTrialOf turns the procedure's next step into a concrete stimulus, and
 * ChoiceRowOf turns that trial and its answer into a record.
 */
#include "session/choice_trial.h"

#include <algorithm>

#include "core/convert.h"
#include "core/error_text.h"
#include "data/columns.h"

namespace ponzo::session {
namespace {

// The test stimulus's parameters of a condition: its values over the defaults.
std::array<std::string, kFieldParameterCount> ConditionParameters(const Condition& condition) {
    std::array<std::string, kFieldParameterCount> parameters;
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) parameters[p] = DefaultText(kParameters[p].id);
    // Parameters numbered beyond the field ones have no slot in the array and are skipped.
    for (const auto& [parameter, value] : condition.values)
        if (static_cast<std::size_t>(parameter) < kFieldParameterCount)
            parameters[static_cast<std::size_t>(parameter)] = value;
    return parameters;
}

}  // namespace

ChoiceTrial ChoiceTrialOf(const forced_choice::Procedure& run, const Conditions& conditions) {
    const forced_choice::Trial next = run.Next();
    ChoiceTrial t;
    t.number = next.number;
    t.track = next.track;
    const auto& order = run.Order();
    // Counts this track among the first next.number entries: for an order of 3, 0, 3, 1 at number
    // 3, track 3 is on its second trial.
    t.ofTrack = static_cast<int>(std::count(order.begin(), order.begin() + next.number, next.track));
    // Points into conditions.rows, so the table must outlive the trial and stay unchanged
    // meanwhile.
    t.condition = &conditions.rows[forced_choice::ConditionOf(next.track)];
    t.bar = forced_choice::BarOf(next.track);
    t.d = next.d;
    t.parameters = ConditionParameters(*t.condition);
    t.testLength = static_cast<std::int32_t>(ParseInteger(t.parameters[static_cast<std::size_t>(Parameter::Length)]));
    // d is signed: a test length of 200 with d = -6 gives a comparison of 194.
    t.comparisonLength = t.testLength + next.d;
    return t;
}

data::ChoiceRecord ChoiceRowOf(const std::string& participant, int session, const ChoiceTrial& t,
                               const forced_choice::Procedure& run, bool longer) {
    data::ChoiceRecord r;
    r.participant = participant;
    r.session = session;
    r.trial = t.number;
    r.repetition = t.ofTrack;
    r.condition = t.condition->name;
    r.extras = t.condition->extras;
    r.parameters = t.parameters;
    r.lowerBar = t.bar == forced_choice::Bar::Lower;
    r.d = t.d;
    r.comparisonLength = t.comparisonLength;
    r.longer = longer;
    // Read from the run at the time of the call, so whether the estimates include this answer
    // depends on when the caller records it. The run must be the one the trial came from.
    const forced_choice::Estimate mu = run.TrackAt(t.track).Mu(), sigma = run.TrackAt(t.track).Sigma();
    r.muMean = mu.mean;
    r.muSd = mu.sd;
    r.sigmaMean = sigma.mean;
    r.sigmaSd = sigma.sd;
    return r;
}

// One track per condition and bar, each with the same number of trials: 3 conditions at 40 trials
// give six entries of 40.
forced_choice::Settings ChoiceSettingsOf(const DRange& range, int trials, std::uint64_t seed,
                                         std::size_t conditions) {
    return forced_choice::Settings{
        .minD = range.min, .maxD = range.max, .trials = std::vector<int>(2 * conditions, trials), .seed = seed};
}

// Rejects an extra column whose name the data file uses itself, as the name would then stand for
// two things, and then checks the range.
void CheckForcedChoiceTable(const Conditions& conditions, const DRange& range) {
    for (const std::string& extra : conditions.extraColumns)
        if (data::IsChoiceColumn(extra))
            throw TableError(1, "column " + Quoted(extra) + " is one a forced-choice data file writes itself");
    CheckRange(conditions, range);
}

}  // namespace ponzo::session
