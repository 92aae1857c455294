// A session's conditions table on any bytes, with one of a few start rules (the
// first byte picks it): no crash; a refused table says where, at a line of the
// table; an accepted one holds conditions a session can run, and the start rule's
// check passes exactly when every condition's comparison bars start within 1 ..
// 2^31 - 1 pixels, worked out here in 64 bits on their own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include "core/convert.h"
#include "data/columns.h"
#include "session/conditions.h"
#include "fuzz_check.h"

namespace {

using ponzo::fuzz::Fail;
using ponzo::fuzz::UsableName;
using ponzo::Parameter;

// Every balanced rule here keeps min at or below max, which the range check in the loop relies on.
// The pairs with equal ends allow a single offset.
constexpr ponzo::session::StartRule kRules[] = {
    {.balanced = false, .min = 0, .max = 0},
    {.balanced = true, .min = 1, .max = 1},
    {.balanced = true, .min = 5, .max = 50},
    {.balanced = true, .min = 1, .max = ponzo::session::kMaxStartOffset},
    {.balanced = true, .min = ponzo::session::kMaxStartOffset, .max = ponzo::session::kMaxStartOffset},
};

// Counts one more than the newlines, so an empty text has one line and "a\n" has two. It is an
// upper bound for the line numbers the reader reports.
std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The size check above makes data[0] readable. The rest of the input is the table, which may
    // be empty.
    const ponzo::session::StartRule& rule = kRules[data[0] % std::size(kRules)];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    ponzo::session::Conditions conditions;
    // Only TableError counts as a refusal. Any other exception leaves the function and ends the
    // run as a crash.
    try {
        conditions = ponzo::session::ReadConditions(text);
    } catch (const ponzo::TableError& e) {
        if (e.Problem().empty()) Fail("a refusal without a message", text);
        if (e.Line() < 1 || e.Line() > LineCount(text)) Fail("a refusal at a line the table does not have", e.what());
        return 0;
    }

    if (conditions.rows.empty()) Fail("an accepted table without conditions", text);
    for (const std::string& extra : conditions.extraColumns)
        if (ponzo::data::IsFixedColumn(extra)) Fail("a further column takes a data file column's name", extra);
    std::set<std::string> names;
    std::size_t previousLine = 1;
    bool startable = true;
    for (const auto& condition : conditions.rows) {
        if (!UsableName(condition.name)) Fail("an unusable name was accepted", condition.name);
        if (!names.insert(condition.name).second) Fail("a duplicate name was accepted", condition.name);
        if (condition.line <= previousLine || condition.line > LineCount(text))
            Fail("condition lines out of order", condition.name);
        previousLine = condition.line;
        if (condition.extras.size() != conditions.extraColumns.size())
            Fail("a condition without one text per further column", condition.name);
        // Stays in force when a condition sets no Length. It is 64 bits wide so that adding or
        // subtracting an offset below cannot wrap.
        std::int64_t length = 100;  // the window's start-up length
        for (const auto& [parameter, value] : condition.values) {
            if (parameter == Parameter::UpperComparison || parameter == Parameter::LowerComparison)
                Fail("a comparison length was accepted", value);
            // Fail does not return, so the value can be dereferenced from here on.
            const auto integer = ponzo::TryParseInteger(value);
            if (!integer) Fail("a value that is no integer was accepted", value);
            if (parameter == Parameter::Kind && *integer != 0 && *integer != 1) Fail("a kind beyond 0 and 1", value);
            if (parameter == Parameter::Length) length = *integer;
        }
        // Only max needs testing, since smaller offsets stay nearer to the length. With offsets 5
        // to 50, length 51 gives 1 and passes, while length 50 gives 0 and does not. One condition
        // out of range makes the whole table unstartable.
        if (rule.balanced &&
            (length - rule.max < 1 || length + rule.max > std::numeric_limits<std::int32_t>::max()))
            startable = false;
    }

    bool checked = true;
    try {
        ponzo::session::CheckStartRule(conditions, rule);
    } catch (const ponzo::TableError& e) {
        checked = false;
        // The refusal must name the line of a condition, not just any line of the table, though
        // not necessarily the first one out of range.
        const bool atACondition = std::any_of(conditions.rows.begin(), conditions.rows.end(),
                                              [&](const auto& c) { return c.line == e.Line(); });
        if (!atACondition) Fail("a start rule refusal at no condition's line", e.what());
    }
    // Compares both ways, so a check that is too strict fails the run just as one that is too lax
    // does.
    if (checked != startable) Fail(checked ? "a start rule passed that starts a bar out of range"
                                           : "a start rule refused that starts every bar in range",
                                   text);
    return 0;
}
