#pragma once
// A session's conditions table: ponzo-render's --batch table, with further columns
// (a block, a practice flag) kept as text for the data file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameter_table.h"

namespace ponzo::session {

struct Condition {
    std::string name;
    std::size_t line = 0;
    std::vector<std::pair<Parameter, std::string>> values;  // the fields it sets, as typed
    std::vector<std::string> extras;
};

struct Conditions {
    std::vector<std::string> extraColumns;
    std::vector<Condition> rows;
};

// Raises TableError. Beyond the --batch rules: the comparison lengths are refused
// (the start rule sets them), a kind must be 0 or 1 (the window's two items), and a
// further column may not take the name of a column the data file always has.
Conditions ReadConditions(std::string_view text);

// The text a condition puts into a parameter's field, or nothing: the field keeps
// its current text.
std::optional<std::string> ValueOf(const Condition& condition, Parameter parameter);

}  // namespace ponzo::session
