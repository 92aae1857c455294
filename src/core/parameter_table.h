#pragma once
// The parameter table read by ponzo-render's --batch and by a session's conditions:
// outside input, read strictly.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/parameters.h"
#include "core/portable_names.h"

namespace ponzo {

// A table that cannot be used. Line() is the 1-based table line and Column() the
// 1-based column (0 when the problem is the whole line). For a value that is no
// integer, BoxText() is the window's error box text for it, Text() the value and
// Problem() names the column; otherwise BoxText() is empty.
class TableError : public std::runtime_error {
public:
    TableError(std::size_t line, std::string problem, std::string boxText = {}, std::size_t column = 0,
               std::string text = {});
    std::size_t Line() const { return line_; }
    std::size_t Column() const { return column_; }
    const std::string& Problem() const { return problem_; }
    const std::string& BoxText() const { return boxText_; }
    const std::string& Text() const { return text_; }

private:
    std::size_t line_;
    std::string problem_;
    std::string boxText_;
    std::size_t column_;
    std::string text_;
};

struct TableRow {
    std::string name;      // the 'name' column
    std::size_t line = 0;  // the table line it came from, 1 being the header
    // The parameters the table gives, in column order, as typed.
    std::vector<std::pair<Parameter, std::string>> values;
    std::vector<std::string> extras;  // the further columns' texts, in column order
};

struct ParameterTable {
    std::vector<Parameter> parameterColumns;  // in column order
    std::vector<std::size_t> parameterColumnNumbers;  // their 1-based columns, as parameterColumns
    std::vector<std::string> extraColumns;    // in column order
    std::vector<TableRow> rows;
};

// Reads tab-separated text: a header row naming 'name' and parameter columns (by
// their column name or ponzo-render's option name), each once, then one row per
// entry with as many fields as the header. With allowExtraColumns, any other column
// is kept as text; without it, it is refused. The text must be UTF-8; accepts a byte
// order mark, CR-LF line ends and a final line end. Every name is usable as the
// start of a file name on every system (ConditionNameProblem under `nameRule`) and
// unique; every parameter value is an integer in the parameter-field syntax. Raises
// TableError; returns at least one row.
ParameterTable ReadParameterTable(std::string_view text, bool allowExtraColumns,
                                  NameRule nameRule = NameRule::Portable);

}  // namespace ponzo
