#pragma once
// Data as jsPsych 8 saves them as CSV (its localSave and data.get().csv()): the
// columns are every row's keys in the order they are first met, every field is
// quoted with its quotes doubled, a key a row lacks is an empty field, and lines end
// in CR LF. ponzo's rows take their names from the data layer, never typed here.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/online.h"
#include "data/record.h"

namespace ponzo::testing_support {

// One row of jsPsych's data: its keys in the plugin's order, with their texts.
using JsPsychRow = std::vector<std::pair<std::string, std::string>>;

inline std::string JsPsychField(const std::string& text) {
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

inline std::string JsPsychCsv(const std::vector<JsPsychRow>& rows) {
    std::vector<std::string> columns;
    for (const JsPsychRow& row : rows)
        for (const auto& [key, value] : row)
            if (std::find(columns.begin(), columns.end(), key) == columns.end()) columns.push_back(key);
    const auto line = [](const std::vector<std::string>& fields) {
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + JsPsychField(fields[i]);
        return text + "\r\n";
    };
    std::string text = line(columns);
    for (const JsPsychRow& row : rows) {
        std::vector<std::string> fields;
        for (const std::string& column : columns) {
            std::string value;
            for (const auto& [key, v] : row)
                if (key == column) value = v;
            fields.push_back(value);
        }
        text += line(fields);
    }
    return text;
}

// The row jsPsych keeps of a ponzo trial: the data file's columns with the writer's
// fields, then the browser's figures given, then the columns jsPsych adds.
inline JsPsychRow PonzoRow(const data::TrialRecord& record, const std::vector<std::string>& extraColumns,
                           const std::vector<std::pair<data::BrowserColumn, std::string>>& browser, int index) {
    JsPsychRow row;
    const std::vector<std::string> names = data::DataColumns(extraColumns);
    const std::vector<std::string> fields = data::RowFields(record);
    for (std::size_t i = 0; i < names.size(); ++i) row.emplace_back(names[i], fields[i]);
    for (const auto& [column, value] : browser) row.emplace_back(std::string(data::NameOf(column)), value);
    row.emplace_back(std::string(data::kTrialTypeColumn), std::string(data::kPonzoTrialType));
    row.emplace_back(std::string(data::kTrialIndexColumn), std::to_string(index));
    row.emplace_back(std::string(data::kPluginVersionColumn), "0.1.0");
    row.emplace_back(std::string(data::kTimeElapsedColumn), std::to_string(1000 * (index + 1)));
    return row;
}

// Another plugin's row: its own data first, as jsPsych puts a plugin's data, then jsPsych's.
inline JsPsychRow OtherRow(const std::string& plugin, JsPsychRow own, int index) {
    own.emplace_back(std::string(data::kTrialTypeColumn), plugin);
    own.emplace_back(std::string(data::kTrialIndexColumn), std::to_string(index));
    own.emplace_back(std::string(data::kPluginVersionColumn), "2.1.0");
    own.emplace_back(std::string(data::kTimeElapsedColumn), std::to_string(1000 * (index + 1)));
    return own;
}

}  // namespace ponzo::testing_support
