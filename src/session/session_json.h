#pragma once
// The session's facts that are not per trial, in a JSON file beside the data file
// (Qt's JSON classes; SHA-256 by QCryptographicHash).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "session/plan.h"

namespace ponzo::session {

struct ScreenInfo {
    int widthPx = 0;  // device pixels
    int heightPx = 0;
    double devicePixelRatio = 1;
    std::optional<double> physicalWidthMm;  // as the system reports it, when it does
    std::optional<double> physicalHeightMm;
};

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
    std::vector<PlannedTrial> planned;
    ScreenInfo screen;
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Sha256Hex(std::string_view bytes);
std::string SessionJson(const SessionInfo& info);
// Reads what SessionJson wrote; raises JsonError saying what is missing or wrong.
// The planned trials' conditions are matched to conditionNames by name.
SessionInfo ReadSessionJson(std::string_view bytes, std::string* conditionsSha256 = nullptr);

}  // namespace ponzo::session
