#pragma once
// One ended trial as the data file holds it, and the file's columns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"

namespace ponzo::session {

enum class EndedBy { Button, Background, Kind, Closed };
const char* EndedByName(EndedBy how);

struct TrialRecord {
    std::string participant;
    int session = 0;
    int trial = 0;
    int repetition = 0;
    std::string condition;            // empty when trials are run by hand
    std::vector<std::string> extras;  // the conditions table's further columns
    // The field texts the trial's painting read, in kParameters order (the first
    // kFieldParameterCount rows); written as their integer value when they hold one.
    std::array<std::string, kFieldParameterCount> parameters;
    std::int32_t upperStart = 0, lowerStart = 0;
    std::int32_t upperSetting = 0, lowerSetting = 0;
    int upperSteps = 0, lowerSteps = 0;
    bool revealed = false;
    std::int64_t durationMs = 0;
    EndedBy endedBy = EndedBy::Button;
    std::string localTime;  // ISO 8601 with milliseconds and UTC offset
};

// The columns a trial row is written under, before the extras: participant ..
// condition; after them: the parameters and the trial's results.
std::vector<std::string> DataColumns(const std::vector<std::string>& extraColumns);
// Whether a name is one of the columns the data file always has.
bool IsFixedColumn(std::string_view name);

std::vector<std::string> RowFields(const TrialRecord& record);

// The parameter's text as written: the integer's decimal value, or the text itself.
std::string ParameterValueText(std::string_view fieldText);

}  // namespace ponzo::session
