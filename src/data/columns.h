#pragma once
// The data file's columns, named once: every program that writes or reads a data
// file (the session's writer, resume, ponzo-report, the online version) takes the
// names and their order from here. The file holds, in this order: the leading
// columns, the conditions table's further columns, the stimulus parameters (their
// names from core/parameters.h's one table) and the trial's results.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"

namespace ponzo::data {

// The columns every data file has, in file order; the extra columns stand between
// Condition and the first parameter.
enum class Column : std::size_t {
    Participant,
    Session,
    Trial,
    Repetition,
    Condition,
    // The stimulus parameters a session puts into the window's fields, as kParameters.
    Kind,
    Diameter,
    InducerGrey,
    BackgroundGrey,
    Length,
    UpperRow,
    LowerRow,
    // The trial's results.
    UpperStart,
    LowerStart,
    UpperSetting,
    LowerSetting,
    UpperError,
    LowerError,
    UpperSteps,
    LowerSteps,
    Revealed,
    DurationMs,
    EndedBy,
    LocalTime,
};

inline constexpr std::size_t kColumnCount = static_cast<std::size_t>(Column::LocalTime) + 1;
// The extra columns go in before this one.
inline constexpr Column kFirstParameterColumn = Column::Kind;
inline constexpr Column kFirstResultColumn = Column::UpperStart;
static_assert(static_cast<std::size_t>(kFirstResultColumn) - static_cast<std::size_t>(kFirstParameterColumn) ==
              kFieldParameterCount);

constexpr std::size_t Index(Column column) { return static_cast<std::size_t>(column); }

// The column of one of the first kFieldParameterCount parameters.
constexpr Column ColumnOf(Parameter parameter) {
    return static_cast<Column>(Index(kFirstParameterColumn) + static_cast<std::size_t>(parameter));
}
// The parameter columns above are named for reading; their order is kParameters'.
static_assert(ColumnOf(Parameter::Kind) == Column::Kind && ColumnOf(Parameter::Diameter) == Column::Diameter &&
              ColumnOf(Parameter::InducerGrey) == Column::InducerGrey &&
              ColumnOf(Parameter::BackgroundGrey) == Column::BackgroundGrey &&
              ColumnOf(Parameter::Length) == Column::Length && ColumnOf(Parameter::UpperRow) == Column::UpperRow &&
              ColumnOf(Parameter::LowerRow) == Column::LowerRow);

namespace detail {
inline constexpr std::array<const char*, Index(kFirstParameterColumn)> kLeadingNames{
    "participant", "session", "trial", "repetition", "condition"};
inline constexpr std::array<const char*, kColumnCount - Index(kFirstResultColumn)> kResultNames{
    "upper_start", "lower_start", "upper_setting", "lower_setting", "upper_error", "lower_error",
    "upper_steps", "lower_steps", "revealed",      "duration_ms", "ended_by",    "local_time"};

constexpr std::array<std::string_view, kColumnCount> Names() {
    std::array<std::string_view, kColumnCount> names{};
    std::size_t k = 0;
    for (const char* name : kLeadingNames) names[k++] = name;
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) names[k++] = kParameters[p].column;
    for (const char* name : kResultNames) names[k++] = name;
    return names;
}
}  // namespace detail

// Each column's name in the file, by Column.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames = detail::Names();

constexpr std::string_view NameOf(Column column) { return kColumnNames[Index(column)]; }

// The column a name is, or nothing for an extra column's name.
std::optional<Column> ColumnNamed(std::string_view name);
// Whether a name is one of the columns the data file always has.
inline bool IsFixedColumn(std::string_view name) { return ColumnNamed(name).has_value(); }

// The whole header, in file order, with the conditions table's further columns.
std::vector<std::string> DataColumns(const std::vector<std::string>& extraColumns);

// How a trial ended: 次の試行, a change of the background field, of the kind, or the
// window closed during the trial (a trial that is no measurement).
enum class EndedBy { Button, Background, Kind, Closed };
inline constexpr std::array<EndedBy, 4> kEndings{EndedBy::Button, EndedBy::Background, EndedBy::Kind,
                                                 EndedBy::Closed};
std::string_view EndedByName(EndedBy how);
std::optional<EndedBy> ParseEndedBy(std::string_view name);
// "button, background, kind, closed", for messages.
std::string EndedByNames();

}  // namespace ponzo::data
