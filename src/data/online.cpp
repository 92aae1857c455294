/*
 * Sorts column names by who writes them in online data, and recognises a header saved by jsPsych,
 * using the tables in the header.
 */
#include "data/online.h"

#include <algorithm>

namespace ponzo::data {

std::optional<BrowserColumn> BrowserColumnNamed(std::string_view name) {
    for (std::size_t k = 0; k < kBrowserColumnCount; ++k)
        if (kBrowserColumnNames[k] == name) return static_cast<BrowserColumn>(k);
    return std::nullopt;
}

std::optional<HostColumn> HostColumnNamed(std::string_view name) {
    for (std::size_t k = 0; k < kHostColumnCount; ++k)
        if (kHostColumnNames[k] == name) return static_cast<HostColumn>(k);
    return std::nullopt;
}

bool IsJsPsychColumn(std::string_view name) {
    return std::find(kJsPsychColumns.begin(), kJsPsychColumns.end(), name) != kJsPsychColumns.end();
}

// The first match decides the words. The data file's own columns, such as "trial", are in none of
// these lists and give nothing, so a caller must test them separately with IsFixedColumn.
std::optional<std::string_view> OnlineColumnWriter(std::string_view name) {
    if (IsJsPsychColumn(name)) return "jsPsych writes online";
    if (std::find(kPluginResultColumns.begin(), kPluginResultColumns.end(), name) != kPluginResultColumns.end())
        return "most of jsPsych's plugins write online";
    if (BrowserColumnNamed(name)) return "ponzo writes online for the browser's figures";
    if (HostColumnNamed(name)) return "ponzo writes online for the row's host";
    return std::nullopt;
}

bool IsJsPsychHeader(const std::vector<std::string_view>& header) {
    const auto has = [&](std::string_view name) { return std::find(header.begin(), header.end(), name) != header.end(); };
    // Tests the first three entries, trial_type, trial_index and time_elapsed, so these must stay
    // at the front of kJsPsychColumns. Their order in the header doesn't matter.
    return std::all_of(kJsPsychColumns.begin(), kJsPsychColumns.begin() + 3, has);
}

}  // namespace ponzo::data
