#pragma once
// The session's facts that are not per trial, as the session holds them: the session
// file's schema (data/session_json.h) with the plan's own types.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/session_json.h"
#include "session/option_values.h"
#include "session/plan.h"

namespace ponzo::session {

using data::ScreenInfo;

struct ConditionsFile {
    std::string name;     // as given on the command line
    std::string content;  // the whole table
};

struct SessionInfo {
    std::string programVersion;
    std::string startTime;  // ISO 8601 with offset
    std::string participant;
    int session = 1;
    std::optional<ConditionsFile> conditions;  // none: trials recorded by hand
    Order order = Order::Sequential;
    std::uint64_t seed = 0;
    int repetitions = 0;
    StartRule start;
    std::vector<std::string> columns;           // the data file's header
    std::vector<std::string> conditionNames;    // by table index, for the planned trials
    std::vector<PlannedTrial> planned;           // none for forced choice
    // The procedure. Forced choice has no planned trials, and its order,
    // repetitions and start rule are written as the defaults and mean nothing.
    ProcedureKind procedure = ProcedureKind::Adjust;
    int trialsPerTrack = 0;  // forced choice: per condition and bar
    DRange range;            // forced choice: of d
    ScreenInfo screen;
};

using data::JsonError;

// Lower-case hex, by the system's own SHA-256 (libmd on Linux, CNG on Windows).
std::string Sha256Hex(std::string_view bytes);
std::string SessionJson(const SessionInfo& info);
// Reads what SessionJson wrote (any version the data layer reads); raises JsonError
// saying what is missing or wrong. The planned trials' conditions are matched to
// conditionNames by name.
SessionInfo ReadSessionJson(std::string_view bytes, std::string* conditionsSha256 = nullptr);

}  // namespace ponzo::session
