/*
 * Parses a tab-separated table in one pass and stops at the first problem with a TableError that
 * gives its place. The first line goes through ReadHeader, which assigns each column a role; later
 * lines are split the same way and each field is handled by the role at its position. Header names
 * stay views into the caller's text while the table is read, whereas the returned table owns
 * copies of its strings.
 */
#include "core/parameter_table.h"

#include <optional>
#include <unordered_set>

#include "core/convert.h"
#include "core/error_text.h"
#include "core/portable_names.h"
#include "core/utf8.h"

namespace ponzo {
namespace {

constexpr std::string_view kNameColumn = "name";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Always returns at least one field: an empty line gives one empty field, and "a\t" gives "a" and
// an empty one, so trailing tabs count towards a row's width.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A line holding bytes that are not UTF-8, refused at its first such field. Saved
// from a spreadsheet in a legacy code page, a table would otherwise reach the data
// file and the session's JSON in two different forms.
TableError NotUtf8(std::string_view line, std::size_t lineNumber) {
    // A tab is never part of a multi-byte sequence, so a line that fails the check has at least
    // one field that fails it. The loop can therefore stop at the last field without testing it.
    const auto fields = SplitFields(line);
    std::size_t column = 1;
    while (column < fields.size() && IsUtf8(fields[column - 1])) ++column;
    return TableError(lineNumber, "text that is not UTF-8; save the table as UTF-8", {}, column);
}

// One column of the header: the name column, a parameter or a further column.
struct Column {
    enum { Name, Parameter, Extra } role;
    // Set only for the Parameter role; it points into kParameters.
    const ParameterInfo* parameter = nullptr;
    std::string_view header;  // as the table names it
};

// Fills the table's column lists as it goes and returns one Column per header field, in order, so
// that a row's field k belongs to columns[k].
std::vector<Column> ReadHeader(std::string_view line, bool allowExtraColumns, ParameterTable& table) {
    std::vector<Column> columns;
    std::unordered_set<std::string_view> seen;
    // Compared by table entry rather than by text, which catches "upper_row" beside "upper-row";
    // `seen` catches only identical headers.
    std::unordered_set<const ParameterInfo*> parameters;
    bool hasName = false;
    for (const std::string_view field : SplitFields(line)) {
        // Every accepted field adds exactly one column, so this is the field's 1-based position.
        const std::size_t number = columns.size() + 1;
        if (!seen.insert(field).second) throw TableError(1, "duplicate column " + Quoted(field), {}, number);
        if (field == kNameColumn) {
            hasName = true;
            columns.push_back({Column::Name, nullptr, field});
            continue;
        }
        if (const ParameterInfo* parameter = ParameterByColumn(field)) {
            // The old and the new name of one parameter.
            if (!parameters.insert(parameter).second)
                throw TableError(1, "columns " + Quoted(parameter->option) + " and " + Quoted(parameter->column) +
                                        " name the same parameter", {}, number);
            columns.push_back({Column::Parameter, parameter, field});
            table.parameterColumns.push_back(parameter->id);
            // Pushed together with the id above, which keeps the two lists parallel.
            table.parameterColumnNumbers.push_back(number);
            continue;
        }
        // Tested before the empty name, so without extra columns an empty header is reported as an
        // unknown column.
        if (!allowExtraColumns) throw TableError(1, "unknown column " + Quoted(field), {}, number);
        if (field.empty()) throw TableError(1, "a column without a name", {}, number);
        for (const char c : field)
            if (IsControl(c)) throw TableError(1, "column " + Quoted(field) + " contains a control character", {}, number);
        columns.push_back({Column::Extra, nullptr, field});
        table.extraColumns.emplace_back(field);
    }
    if (!hasName) throw TableError(1, "no 'name' column");
    return columns;
}

}  // namespace

TableError::TableError(std::size_t line, std::string problem, std::string boxText, std::size_t column,
                       std::string text)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem),
      line_(line),
      problem_(std::move(problem)),
      boxText_(std::move(boxText)),
      column_(column),
      text_(std::move(text)) {}

ParameterTable ReadParameterTable(std::string_view text, bool allowExtraColumns, NameRule nameRule) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) throw TableError(1, "the table is empty");
    // A final line end ends the last row; it does not start another.
    if (text.ends_with('\n')) text.remove_suffix(1);

    ParameterTable table;
    std::vector<Column> columns;
    std::unordered_set<std::string> names;
    std::size_t lineNumber = 0;
    // `more` is cleared on the line that has no line end after it, so that last line is still
    // handled before the loop stops.
    for (bool more = true; more;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        more = end != std::string_view::npos;
        if (more) text.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++lineNumber;
        // Checked before the line is split for use, so the messages below quote only valid UTF-8.
        if (!IsUtf8(line)) throw NotUtf8(line, lineNumber);

        if (lineNumber == 1) {
            columns = ReadHeader(line, allowExtraColumns, table);
            continue;
        }
        const auto fields = SplitFields(line);
        // The loop below indexes `fields` by column number and relies on the two counts being
        // equal.
        if (fields.size() != columns.size())
            throw TableError(lineNumber, "the row has " + std::to_string(fields.size()) +
                                             (fields.size() == 1 ? " field" : " fields") + ", the header " +
                                             std::to_string(columns.size()));
        TableRow row{.name = {}, .line = lineNumber, .values = {}, .extras = {}};
        for (std::size_t k = 0; k < columns.size(); ++k) {
            switch (columns[k].role) {
                case Column::Name:
                    row.name = fields[k];
                    // Checked before the name enters the set, so a name that breaks the rule is
                    // reported as such even when it is also a repeat.
                    if (const auto problem = ConditionNameProblem(row.name, nameRule))
                        throw TableError(lineNumber, *problem, {}, k + 1, row.name);
                    if (!names.insert(row.name).second)
                        throw TableError(lineNumber, "duplicate name " + Quoted(row.name), {}, k + 1, row.name);
                    break;
                case Column::Parameter:
                    // Tested, not caught: the WebAssembly build cannot catch.
                    if (!TryParseInteger(fields[k]))
                        throw TableError(lineNumber, "bad value in column " + Quoted(columns[k].header),
                                         ErrorBoxText(NotAnIntegerMessage(fields[k])), k + 1, std::string(fields[k]));
                    // The text is stored as typed, so "$64" stays "$64"; the parse above only
                    // proves that it can be read.
                    row.values.emplace_back(columns[k].parameter->id, fields[k]);
                    break;
                case Column::Extra:
                    row.extras.emplace_back(fields[k]);
                    break;
            }
        }
        table.rows.push_back(std::move(row));
    }
    // Reached when the header is the only line, with or without a line end after it.
    if (table.rows.empty()) throw TableError(lineNumber, "the table has no rows after its header");
    return table;
}

}  // namespace ponzo
