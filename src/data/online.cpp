#include "data/online.h"

#include <algorithm>

namespace ponzo::data {

std::optional<BrowserColumn> BrowserColumnNamed(std::string_view name) {
    for (std::size_t k = 0; k < kBrowserColumnCount; ++k)
        if (kBrowserColumnNames[k] == name) return static_cast<BrowserColumn>(k);
    return std::nullopt;
}

bool IsJsPsychColumn(std::string_view name) {
    return std::find(kJsPsychColumns.begin(), kJsPsychColumns.end(), name) != kJsPsychColumns.end();
}

bool IsJsPsychHeader(const std::vector<std::string_view>& header) {
    const auto has = [&](std::string_view name) { return std::find(header.begin(), header.end(), name) != header.end(); };
    return std::all_of(kJsPsychColumns.begin(), kJsPsychColumns.begin() + 3, has);
}

}  // namespace ponzo::data
