/*
 * Turns an ended trial into the text fields of a data row and names the columns they belong to.
 * DataColumns and RowFields are tied by position alone: leading fields, extras, parameters,
 * results. A column added, removed or moved in one needs the same change in the other, or values
 * land under the wrong names.
 */
#include "session/record.h"

#include "core/convert.h"

namespace ponzo::session {
namespace {

constexpr std::array<const char*, 5> kLeading = {"participant", "session", "trial", "repetition", "condition"};
// The closing null is no column, and DataColumns skips it. The names follow the order in which
// RowFields adds the results.
constexpr std::array<const char*, 13> kTrailing = {
    "upper_start", "lower_start", "upper_setting", "lower_setting", "upper_error", "lower_error", "upper_steps",
    "lower_steps", "revealed",    "duration_ms", "ended_by",      "local_time",  nullptr};

// Signed error of a setting: 190 against a length of 200 gives -10. The subtraction is done in 64
// bits because two 32-bit values can differ by more than 32 bits hold. A length that is no integer
// gives an empty field.
std::string ErrorText(std::int32_t setting, const std::string& lengthText) {
    const auto length = TryParseInteger(lengthText);
    if (!length) return {};
    return std::to_string(static_cast<std::int64_t>(setting) - *length);
}

}  // namespace

const char* EndedByName(EndedBy how) {
    switch (how) {
        case EndedBy::Button: return "button";
        case EndedBy::Background: return "background";
        case EndedBy::Kind: return "kind";
        case EndedBy::Closed: return "closed";
    }
    return "";
}

std::vector<std::string> DataColumns(const std::vector<std::string>& extraColumns) {
    std::vector<std::string> columns(kLeading.begin(), kLeading.end());
    columns.insert(columns.end(), extraColumns.begin(), extraColumns.end());
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) columns.emplace_back(kParameters[i].column);
    for (const char* name : kTrailing)
        if (name) columns.emplace_back(name);
    return columns;
}

// Asks DataColumns without extras, so a new fixed column is covered here too. The comparison is
// exact, including case.
bool IsFixedColumn(std::string_view name) {
    for (const std::string& column : DataColumns({}))
        if (column == name) return true;
    return false;
}

std::string ParameterValueText(std::string_view fieldText) {
    if (const auto value = TryParseInteger(fieldText)) return std::to_string(*value);
    return std::string(fieldText);
}

std::vector<std::string> RowFields(const TrialRecord& r) {
    std::vector<std::string> fields{r.participant, std::to_string(r.session), std::to_string(r.trial),
                                    std::to_string(r.repetition), r.condition};
    // The extras are added as they come, with no check of their number: they must match the extra
    // columns in count and order, or each later field shifts.
    fields.insert(fields.end(), r.extras.begin(), r.extras.end());
    for (const std::string& text : r.parameters) fields.push_back(ParameterValueText(text));
    const std::string& length = r.parameters[static_cast<std::size_t>(Parameter::Length)];
    fields.push_back(std::to_string(r.upperStart));
    fields.push_back(std::to_string(r.lowerStart));
    fields.push_back(std::to_string(r.upperSetting));
    fields.push_back(std::to_string(r.lowerSetting));
    fields.push_back(ErrorText(r.upperSetting, length));
    fields.push_back(ErrorText(r.lowerSetting, length));
    fields.push_back(std::to_string(r.upperSteps));
    fields.push_back(std::to_string(r.lowerSteps));
    fields.push_back(r.revealed ? "1" : "0");
    fields.push_back(std::to_string(r.durationMs));
    fields.push_back(EndedByName(r.endedBy));
    fields.push_back(r.localTime);
    return fields;
}

}  // namespace ponzo::session
