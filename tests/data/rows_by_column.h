#pragma once
// A data file's rows as the tests look at them: each field under its column.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/csv.h"
#include "data/rows.h"

namespace ponzo::testing_files {

inline std::vector<std::map<data::Column, std::string>> RowsByColumn(const std::string& text) {
    data::RowReader reader(data::TextSource(text));
    std::vector<std::map<data::Column, std::string>> rows;
    while (reader.Next()) {
        auto& row = rows.emplace_back();
        for (std::size_t k = 0; k < data::kColumnCount; ++k)
            row[static_cast<data::Column>(k)] = reader[static_cast<data::Column>(k)];
    }
    return rows;
}

}  // namespace ponzo::testing_files
