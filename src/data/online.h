#pragma once
// ponzo online's rows as jsPsych saves them: each trial's row holds every data file
// column (columns.h) under its own name, plus the browser's figures named here, among
// jsPsych's own columns and those of the experiment's other plugins. The web plugin
// writes these names and the readers look for them: both take them from here.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "data/columns.h"

namespace ponzo::data {

// What the page measured or saw, per row.
enum class BrowserColumn : std::size_t {
    PixelPitchMm,       // the size of one device pixel in mm (the page's calibration)
    ViewingDistanceMm,  // the viewing distance in mm (the page's calibration)
    DevicePixelRatio,   // window.devicePixelRatio at the trial's end
    ScreenWidth,        // the screen's size in CSS pixels
    ScreenHeight,
    PixelsExact,        // every shown frame had one raster pixel on one device pixel
    DeviceBoxChecked,   // the browser's device-pixel content box took part in that check
    EnlargeRequested,   // the trial had to ask for a larger window
    RatioChanges,       // layouts redone for a new devicePixelRatio
    EndedWith,          // what ended the trial: "key" or "mouse"
};

// In BrowserColumn's order; the data file's columns come first in a row.
inline constexpr std::array<ColumnInfo, 10> kBrowserColumns{{
    {"pixelPitchMm", "pixel_pitch_mm", ColumnKind::Real, OnlineSource::Page,
     "the size of one device pixel in millimetres, from the page's calibration"},
    {"viewingDistanceMm", "viewing_distance_mm", ColumnKind::Real, OnlineSource::Page,
     "the viewing distance in millimetres, from the page's calibration"},
    {"devicePixelRatio", "device_pixel_ratio", ColumnKind::Real, OnlineSource::Trial,
     "the browser's device pixels per CSS pixel as the trial ended"},
    {"screenWidth", "screen_width", ColumnKind::Integer, OnlineSource::Trial, "the screen's width in CSS pixels"},
    {"screenHeight", "screen_height", ColumnKind::Integer, OnlineSource::Trial, "the screen's height in CSS pixels"},
    {"pixelsExact", "pixels_exact", ColumnKind::Boolean, OnlineSource::Trial,
     "every frame the participant saw had one raster pixel on one device pixel"},
    {"deviceBoxChecked", "device_box_checked", ColumnKind::Boolean, OnlineSource::Trial,
     "the browser's device-pixel content box took part in that check"},
    {"enlargeRequested", "enlarge_requested", ColumnKind::Boolean, OnlineSource::Trial,
     "the trial had to ask for a larger window or a zoom of 100 %"},
    {"ratioChanges", "ratio_changes", ColumnKind::Integer, OnlineSource::Trial,
     "how often the layout was redone for a new device pixel ratio"},
    {"endedWith", "ended_with", ColumnKind::Text, OnlineSource::Trial, "what ended the trial: key or mouse"},
}};
inline constexpr std::array<std::string_view, 10> kBrowserColumnNames = detail::NamesOf(kBrowserColumns);
inline constexpr std::size_t kBrowserColumnCount = kBrowserColumns.size();
static_assert(static_cast<std::size_t>(BrowserColumn::EndedWith) + 1 == kBrowserColumnCount);


constexpr std::string_view NameOf(BrowserColumn column) { return kBrowserColumnNames[static_cast<std::size_t>(column)]; }
std::optional<BrowserColumn> BrowserColumnNamed(std::string_view name);

// What a row carries for the host it is sent to as its trial ends: with the
// participant and the trial, its key, by which a host (and the report) drops a row
// that reached it twice. The session's identity is made when the session starts;
// the attempt counts the trial's runs in the session (a trial under way at a reload
// runs again). trials_planned tells the host how many rows the session can bring,
// so that it can refuse a flood. host_status is written into the data saved at the
// end only: whether the host acknowledged the row, or why not.
enum class HostColumn : std::size_t { SessionId, Attempt, TrialsPlanned, HostStatus };
inline constexpr std::array<ColumnInfo, 4> kHostColumns{{
    {"sessionId", "session_id", ColumnKind::Text, OnlineSource::Key,
     "the session's identity, made as the session starts (32 hexadecimal digits)"},
    {"attempt", "attempt", ColumnKind::Integer, OnlineSource::Key,
     "how often the trial was started in the session (a trial shown at a reload runs again)"},
    {"trialsPlanned", "trials_planned", ColumnKind::Integer, OnlineSource::Key,
     "how many trials the session's plan holds, for the host's limit on a session's rows"},
    {"hostStatus", "host_status", ColumnKind::Text, OnlineSource::Host,
     "in the data saved at the end, with a host: acknowledged, unsent, or refused and the host's answer"},
}};
inline constexpr std::array<std::string_view, 4> kHostColumnNames = detail::NamesOf(kHostColumns);
inline constexpr std::size_t kHostColumnCount = kHostColumnNames.size();
static_assert(static_cast<std::size_t>(HostColumn::HostStatus) + 1 == kHostColumnCount);
constexpr std::string_view NameOf(HostColumn column) { return kHostColumnNames[static_cast<std::size_t>(column)]; }
std::optional<HostColumn> HostColumnNamed(std::string_view name);

namespace detail {
// No two of a row's columns share a name, nor a name in code.
constexpr bool DistinctColumns() {
    std::array<ColumnInfo, kColumnCount + kBrowserColumnCount + kHostColumnCount> all{};
    std::size_t n = 0;
    for (const ColumnInfo& c : kColumns) all[n++] = c;
    for (const ColumnInfo& c : kBrowserColumns) all[n++] = c;
    for (const ColumnInfo& c : kHostColumns) all[n++] = c;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (all[i].name == all[j].name || all[i].id == all[j].id) return false;
    return true;
}
}  // namespace detail
static_assert(detail::DistinctColumns());

// The column in which jsPsych names each row's plugin, and ponzo's plugin name there.
inline constexpr std::string_view kTrialTypeColumn = "trial_type";
inline constexpr std::string_view kPonzoTrialType = "ponzo";
// The trial's place in the experiment, and the milliseconds from its start to the trial's end.
inline constexpr std::string_view kTrialIndexColumn = "trial_index";
inline constexpr std::string_view kTimeElapsedColumn = "time_elapsed";
inline constexpr std::string_view kPluginVersionColumn = "plugin_version";

// The columns jsPsych itself adds to plugins' rows: the first three to every row
// of every version, internal_node_id up to version 7, plugin_version from 8, the
// others where a trial asks for them.
inline constexpr std::array<std::string_view, 8> kJsPsychColumns{
    kTrialTypeColumn, kTrialIndexColumn, kTimeElapsedColumn, "internal_node_id", kPluginVersionColumn,
    "timeline_variables", "extension_type", "extension_version"};
bool IsJsPsychColumn(std::string_view name);

// The columns nearly every one of jsPsych's own plugins writes for its trials (the
// response time, what was shown, what was answered): in the saved file a table's
// column of such a name would share one column with the other pages' rows.
inline constexpr std::array<std::string_view, 3> kPluginResultColumns{"rt", "stimulus", "response"};

// Who writes a column of this name into ponzo's rows online, or beside them in
// jsPsych's data, as words for a message ("jsPsych writes online", ...); nothing
// for a name free for a conditions table's own column.
std::optional<std::string_view> OnlineColumnWriter(std::string_view name);

// A header of jsPsych's saved data: it names the three columns jsPsych writes for
// every trial, which no session's data file has (short of a conditions table with
// all three as its own columns).
bool IsJsPsychHeader(const std::vector<std::string_view>& header);

}  // namespace ponzo::data
