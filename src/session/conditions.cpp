#include "session/conditions.h"

#include "core/convert.h"
#include "core/error_text.h"
#include "session/record.h"

namespace ponzo::session {

Conditions ReadConditions(std::string_view text) {
    ParameterTable table = ReadParameterTable(text, true);
    for (const Parameter p : table.parameterColumns)
        if (p == Parameter::UpperComparison || p == Parameter::LowerComparison)
            throw TableError(1, "column " + Quoted(InfoOf(p).column) +
                                    " is for ponzo-render; in a session the start rule sets the comparison bars");
    for (const std::string& extra : table.extraColumns)
        if (IsFixedColumn(extra))
            throw TableError(1, "column " + Quoted(extra) + " is one the data file writes itself");

    Conditions conditions{.extraColumns = std::move(table.extraColumns), .rows = {}};
    for (TableRow& row : table.rows) {
        for (const auto& [parameter, value] : row.values) {
            if (parameter != Parameter::Kind) continue;
            const std::int32_t kind = ParseInteger(value);
            if (kind != 0 && kind != 1)
                throw TableError(row.line, "kind " + Quoted(value) + " is neither 0 nor 1", {}, 0, value);
        }
        conditions.rows.push_back(Condition{.name = std::move(row.name),
                                            .line = row.line,
                                            .values = std::move(row.values),
                                            .extras = std::move(row.extras)});
    }
    return conditions;
}

std::optional<std::string> ValueOf(const Condition& condition, Parameter parameter) {
    for (const auto& [p, value] : condition.values)
        if (p == parameter) return value;
    return std::nullopt;
}

}  // namespace ponzo::session
