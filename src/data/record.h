#pragma once
// One ended trial as the data file holds it, and the row the writer makes of it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "data/columns.h"

namespace ponzo::data {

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

    friend bool operator==(const TrialRecord&, const TrialRecord&) = default;
};

// One answered forced-choice trial as its file holds it.
struct ChoiceRecord {
    std::string participant;
    int session = 0;
    int trial = 0;
    int repetition = 0;  // the trial's number within its track
    std::string condition;
    std::vector<std::string> extras;
    // The test stimulus's parameters, in kParameters order, as the condition gives
    // them over the window's defaults; written as their integer value.
    std::array<std::string, kFieldParameterCount> parameters;
    bool lowerBar = false;  // the bar pair asked about
    int d = 0;
    std::int32_t comparisonLength = 0;
    bool longer = false;
    std::int64_t responseMs = 0;
    double muMean = 0, muSd = 0, sigmaMean = 0, sigmaSd = 0;  // the track's, after the answer
    std::string localTime;

    friend bool operator==(const ChoiceRecord&, const ChoiceRecord&) = default;
};

// The fields of a forced-choice row, in the order of ChoiceDataColumns(its extras),
// and the row with its line end.
std::vector<std::string> ChoiceRowFields(const ChoiceRecord& record);
std::string ChoiceRowLine(const ChoiceRecord& record);
// A posterior summary as written: fixed, four decimals, never the locale's comma.
std::string SummaryText(double value);

// The fields of the record's row, in the order of DataColumns(its table's extras).
std::vector<std::string> RowFields(const TrialRecord& record);
// The record's row, quoted, with its line end: what one write puts into the file.
std::string RowLine(const TrialRecord& record);

// The parameter's text as written: the integer's decimal value, or the text itself.
std::string ParameterValueText(std::string_view fieldText);

// A bar's error as written: the setting minus the length when the length field held
// an integer, else empty (recording by hand: the field held any text).
std::string ErrorText(std::int32_t setting, std::string_view lengthText);

}  // namespace ponzo::data
