#pragma once
// The data file's columns, described once (name, kind, meaning): every program that
// writes or reads a data file (the session's writer, resume, ponzo-report, the online
// version) takes the names and their order from here, and the browser's plugin its
// declared data and their types. The file holds, in this order: the leading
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

// What a column's fields hold. The browser's yes-or-no figures are Boolean (true or
// false); the desktop's own 0 or 1 (revealed) is an Integer, as the file writes it.
enum class ColumnKind { Integer, Real, Text, Boolean };

// Where ponzo online takes a column's value from; the desktop's session fills every
// column of its file itself. The plugin declares and writes the Trial columns, the
// session gives the Session columns to each trial and adds the Row columns as the
// trial ends, and the experiment's page adds its own measures (Page) to every row.
enum class OnlineSource {
    Session,  // the session's plan: who, which session, which trial of which condition
    Trial,    // what the trial showed and measured
    Row,      // the row writer's, as the trial ends: the errors, revealed, the time
    Page,     // the page's measures, such as its calibration
    Key,      // the session's, for the row's host: the key by which a host drops a row that came twice
    Host,     // the host's answer, in the data saved at the end of a session that has a host
};

std::string_view KindName(ColumnKind kind);
std::string_view SourceName(OnlineSource source);

// One column, described once for the file, its readers and the browser's plugin.
struct ColumnInfo {
    std::string_view id;    // the name code knows it by (the browser's code: core.column[id])
    std::string_view name;  // in the file's header and in jsPsych's data
    ColumnKind kind;
    OnlineSource source;
    std::string_view meaning;
};

namespace detail {
inline constexpr std::array<ColumnInfo, Index(kFirstParameterColumn)> kLeadingColumns{{
    {"participant", "participant", ColumnKind::Text, OnlineSource::Session, "the participant's ID"},
    {"session", "session", ColumnKind::Integer, OnlineSource::Session, "the session's number"},
    {"trial", "trial", ColumnKind::Integer, OnlineSource::Session, "the trial's number in the session, from 1"},
    {"repetition", "repetition", ColumnKind::Integer, OnlineSource::Session,
     "how many times the trial's condition has come, this time included"},
    {"condition", "condition", ColumnKind::Text, OnlineSource::Session,
     "the condition's name in the conditions table (empty for trials run by hand)"},
}};
// The parameter columns take their names and meanings from kParameters; these are
// the code's names for them, in kParameters' order.
inline constexpr std::array<std::string_view, kFieldParameterCount> kParameterIds{
    "kind", "diameter", "inducerGrey", "backgroundGrey", "length", "upperRow", "lowerRow"};
inline constexpr std::array<ColumnInfo, kColumnCount - Index(kFirstResultColumn)> kResultColumns{{
    {"upperStart", "upper_start", ColumnKind::Integer, OnlineSource::Trial,
     "the upper comparison bar's length as the trial started"},
    {"lowerStart", "lower_start", ColumnKind::Integer, OnlineSource::Trial,
     "the lower comparison bar's length as the trial started"},
    {"upperSetting", "upper_setting", ColumnKind::Integer, OnlineSource::Trial,
     "the upper comparison bar's length as the trial ended"},
    {"lowerSetting", "lower_setting", ColumnKind::Integer, OnlineSource::Trial,
     "the lower comparison bar's length as the trial ended"},
    {"upperError", "upper_error", ColumnKind::Integer, OnlineSource::Row,
     "upper_setting minus length (empty when the length field held no integer)"},
    {"lowerError", "lower_error", ColumnKind::Integer, OnlineSource::Row,
     "lower_setting minus length (empty when the length field held no integer)"},
    {"upperSteps", "upper_steps", ColumnKind::Integer, OnlineSource::Trial,
     "changes of the upper comparison bar's length"},
    {"lowerSteps", "lower_steps", ColumnKind::Integer, OnlineSource::Trial,
     "changes of the lower comparison bar's length"},
    {"revealed", "revealed", ColumnKind::Integer, OnlineSource::Row,
     "1 when the numbers were shown during the trial, else 0 (online always 0)"},
    {"durationMs", "duration_ms", ColumnKind::Integer, OnlineSource::Trial,
     "milliseconds from the first frame that showed the trial's stimuli to its end"},
    {"endedBy", "ended_by", ColumnKind::Text, OnlineSource::Trial,
     "how the trial ended: button, background, kind or closed (online always button)"},
    {"localTime", "local_time", ColumnKind::Text, OnlineSource::Row,
     "when the trial ended: local time, ISO 8601 with milliseconds and the UTC offset"},
}};

constexpr std::array<ColumnInfo, kColumnCount> Columns() {
    std::array<ColumnInfo, kColumnCount> columns{};
    std::size_t k = 0;
    for (const ColumnInfo& info : kLeadingColumns) columns[k++] = info;
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        columns[k++] = {kParameterIds[p], kParameters[p].column, ColumnKind::Integer, OnlineSource::Trial,
                        kParameters[p].meaning};
    for (const ColumnInfo& info : kResultColumns) columns[k++] = info;
    return columns;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> NamesOf(const std::array<ColumnInfo, N>& columns) {
    std::array<std::string_view, N> names{};
    for (std::size_t k = 0; k < N; ++k) names[k] = columns[k].name;
    return names;
}
}  // namespace detail

// Every column the data file always has, by Column, in file order.
inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = detail::Columns();

// Each column's name in the file, by Column.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames = detail::NamesOf(kColumns);

constexpr std::string_view NameOf(Column column) { return kColumnNames[Index(column)]; }

// The column a name is, or nothing for an extra column's name.
std::optional<Column> ColumnNamed(std::string_view name);
// Whether a name is one of the columns the data file always has.
inline bool IsFixedColumn(std::string_view name) { return ColumnNamed(name).has_value(); }

// The whole header, in file order, with the conditions table's further columns.
std::vector<std::string> DataColumns(const std::vector<std::string>& extraColumns);

// A forced-choice session's file: the same leading columns (repetition is the
// trial's number within its track), the conditions table's further columns and the
// test stimulus's parameters, then these in place of the adjustment's results. Its
// files alone have them, so an adjustment file stays as it always was, and the
// header alone tells the two apart.
enum class ChoiceColumn : std::size_t {
    Procedure,
    Bar,
    D,
    ComparisonLength,
    Answer,
    ResponseMs,
    MuMean,
    MuSd,
    SigmaMean,
    SigmaSd,
    LocalTime,
};
inline constexpr std::size_t kChoiceColumnCount = static_cast<std::size_t>(ChoiceColumn::LocalTime) + 1;
constexpr std::size_t Index(ChoiceColumn column) { return static_cast<std::size_t>(column); }

inline constexpr std::array<ColumnInfo, kChoiceColumnCount> kChoiceColumns{{
    {"procedure", "procedure", ColumnKind::Text, OnlineSource::Session, "forced-choice, in every row of such a file"},
    {"bar", "bar", ColumnKind::Text, OnlineSource::Trial,
     "the bar pair the trial asked about, upper or lower: with the condition, the trial's track"},
    {"d", "d", ColumnKind::Integer, OnlineSource::Trial,
     "the comparison bar's length minus the test bars' length, in pixels, as the procedure chose it"},
    {"comparisonLength", "comparison_length", ColumnKind::Integer, OnlineSource::Trial,
     "the comparison bar's length shown, in pixels: length + d"},
    {"answer", "answer", ColumnKind::Text, OnlineSource::Trial,
     "longer or shorter: the observer's answer about the comparison bar"},
    {"responseMs", "response_ms", ColumnKind::Integer, OnlineSource::Trial,
     "milliseconds from the first frame that showed the trial's stimuli to the answer"},
    {"muMean", "mu_mean", ColumnKind::Real, OnlineSource::Row,
     "the track's posterior mean of mu (the point of subjective equality, pixels of d) after the answer"},
    {"muSd", "mu_sd", ColumnKind::Real, OnlineSource::Row, "the track's posterior SD of mu after the answer"},
    {"sigmaMean", "sigma_mean", ColumnKind::Real, OnlineSource::Row,
     "the track's posterior mean of sigma (the spread, pixels) after the answer"},
    {"sigmaSd", "sigma_sd", ColumnKind::Real, OnlineSource::Row, "the track's posterior SD of sigma after the answer"},
    {"localTime", "local_time", ColumnKind::Text, OnlineSource::Row,
     "when the trial was answered: local time, ISO 8601 with milliseconds and the UTC offset"},
}};

constexpr std::string_view NameOf(ChoiceColumn column) { return kChoiceColumns[Index(column)].name; }

// A forced-choice file's whole header, in file order, with the conditions table's
// further columns.
std::vector<std::string> ChoiceDataColumns(const std::vector<std::string>& extraColumns);
// Whether a name is one a forced-choice file writes itself (beyond the columns
// every file has).
bool IsChoiceColumn(std::string_view name);

// The words of the bar and answer columns.
inline constexpr std::string_view kForcedChoiceWord = "forced-choice";
inline constexpr std::string_view kLongerWord = "longer";
inline constexpr std::string_view kShorterWord = "shorter";
inline constexpr std::string_view kUpperWord = "upper";
inline constexpr std::string_view kLowerWord = "lower";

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
