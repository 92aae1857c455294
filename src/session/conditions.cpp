/*
 * Turns the text of a conditions table into the rows a session runs, and checks those rows against
 * the start rule. ReadConditions takes the parsed table, refuses columns and kinds a session
 * cannot use, and moves the remaining data out of it. CheckStartRule is a separate step on the
 * result, because it also needs the start rule. Both report a problem by throwing TableError with
 * a line number, so a caller gets either a complete result or none.
 */
#include "session/conditions.h"

#include <cstdint>
#include <limits>

#include "core/convert.h"
#include "core/error_text.h"
#include "data/columns.h"
#include "data/online.h"

namespace ponzo::session {
namespace {

// The text a condition puts into a parameter's field, or nothing: the field keeps
// its current text.
std::optional<std::string> ValueOf(const Condition& condition, Parameter parameter) {
    for (const auto& [p, value] : condition.values)
        if (p == parameter) return value;
    return std::nullopt;
}

}  // namespace

Conditions ReadConditions(std::string_view text, NameRule names) {
    ParameterTable table = ReadParameterTable(text, true, names);
    for (const Parameter p : table.parameterColumns)
        if (p == Parameter::UpperComparison || p == Parameter::LowerComparison)
            throw TableError(1, "column " + Quoted(InfoOf(p).column) +
                                    " is for ponzo-render; in a session the start rule sets the comparison bars");
    // A fixed column is refused under either name rule; only the check for online writers is
    // skipped for a kept table, so the order of these tests matters.
    for (const std::string& extra : table.extraColumns) {
        if (data::IsFixedColumn(extra))
            throw TableError(1, "column " + Quoted(extra) + " is one the data file writes itself");
        // Online, jsPsych would overwrite it in the trial's row, or the saved file
        // would hold two meanings under one name; a data file of such a table would
        // later be taken for jsPsych's data. A session started before this rule
        // still resumes with its kept table.
        if (names == NameRule::Kept) continue;
        if (const auto writer = data::OnlineColumnWriter(extra))
            throw TableError(1, "column " + Quoted(extra) + " is one " + std::string(*writer) +
                                    "; give it another name");
    }

    Conditions conditions{.extraColumns = std::move(table.extraColumns), .rows = {}};
    for (TableRow& row : table.rows) {
        // The index is needed besides the value: position k in the row's values is also position k
        // in parameterColumnNumbers, which lets the error point at the column.
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            const auto& [parameter, value] = row.values[k];
            if (parameter != Parameter::Kind) continue;
            const std::int32_t kind = ParseInteger(value);
            if (kind != 0 && kind != 1)
                throw TableError(row.line, "kind " + Quoted(value) + " is neither 0 nor 1", {},
                                 table.parameterColumnNumbers[k], value);
        }
        // Moving the row's parts out is left until its kinds have been checked, since the error
        // above still reads the line and the value.
        conditions.rows.push_back(Condition{.name = std::move(row.name),
                                            .line = row.line,
                                            .values = std::move(row.values),
                                            .extras = std::move(row.extras)});
    }
    return conditions;
}

// Only the largest offset is tested, as it gives both the shortest and the longest possible start.
// Without a balanced rule no offset is added, so nothing is checked.
void CheckStartRule(const Conditions& conditions, const StartRule& rule) {
    if (!rule.balanced) return;
    // Held in 64 bits, like the length, so that a sum past the 32-bit limit can be compared
    // instead of overflowing.
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    for (const Condition& condition : conditions.rows) {
        const std::optional<std::string> given = ValueOf(condition, Parameter::Length);
        const std::int64_t length = ParseInteger(given ? *given : DefaultText(Parameter::Length));
        const std::string what = "with --start " + StartRuleText(rule) + ", condition " + Quoted(condition.name) +
                                 " (length " + std::to_string(length) + (given ? "" : ", the window's default") +
                                 ") could start a comparison bar at ";
        // With a length of 30 and a largest offset of 30 the bar could start at 0, so the
        // condition is refused and the message asks for at least 31; a length of 31 passes.
        if (length - rule.max < 1)
            throw TableError(condition.line, what + std::to_string(length - rule.max) +
                                                 " pixels; a bar must be at least 1 pixel long, so the length must "
                                                 "be at least " + std::to_string(rule.max + 1));
        if (length + rule.max > kLargest)
            throw TableError(condition.line, what + std::to_string(length + rule.max) + " pixels, beyond " +
                                                 std::to_string(kLargest));
    }
}

}  // namespace ponzo::session
