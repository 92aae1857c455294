#pragma once
// A forced-choice trial of a conditions table: which condition, bar and d the
// procedure asks about next, the test stimulus's parameters, and the row its answer
// makes. No files: the desktop's session and the browser's WebAssembly both take it,
// so the two show and write the same trial for the same answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "data/record.h"
#include "forced_choice/run.h"
#include "session/conditions.h"
#include "session/option_values.h"

namespace ponzo::session {

// The forced-choice trial in progress, as a window shows it.
struct ChoiceTrial {
    int number = 0;                      // in the session, from 1
    int ofTrack = 0;                     // within its track, from 1
    std::size_t track = 0;               // forced_choice::TrackOf(condition, bar)
    const Condition* condition = nullptr;
    forced_choice::Bar bar = forced_choice::Bar::Upper;
    int d = 0;
    // The test stimulus's parameters: the condition's values over the window's
    // defaults, in kParameters order (the first kFieldParameterCount).
    std::array<std::string, kFieldParameterCount> parameters;
    std::int32_t testLength = 0;
    std::int32_t comparisonLength = 0;  // testLength + d
};

// The procedure's next trial over the table's conditions; raises std::logic_error
// once the procedure is finished.
ChoiceTrial ChoiceTrialOf(const forced_choice::Procedure& run, const Conditions& conditions);

// The row of the answered trial t: the procedure has taken its answer, so the
// track's posterior is the one after it. The response time and local time are left
// to the caller.
data::ChoiceRecord ChoiceRowOf(const std::string& participant, int session, const ChoiceTrial& t,
                               const forced_choice::Procedure& run, bool longer);

// Two tracks per condition (upper and lower bar), `trials` each, over the range.
forced_choice::Settings ChoiceSettingsOf(const DRange& range, int trials, std::uint64_t seed,
                                         std::size_t conditions);

// Raises TableError when a conditions table cannot run forced choice over the range:
// a further column with a name the forced-choice file writes itself, or a range
// that leaves some condition's comparison bar outside the raster (CheckRange).
void CheckForcedChoiceTable(const Conditions& conditions, const DRange& range);

}  // namespace ponzo::session
