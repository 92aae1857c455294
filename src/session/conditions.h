#pragma once
// A session's conditions table: ponzo-render's --batch table, with further columns
// (a block, a practice flag) kept as text for the data file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameter_table.h"
#include "session/plan.h"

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
// further column may not take the name of a column the data file always has, nor
// (but in a table kept in a session's file, read with NameRule::Kept) one that
// jsPsych or the browser write into the same rows online.
Conditions ReadConditions(std::string_view text, NameRule names = NameRule::Portable);

// Raises TableError, at the condition's line, when the start rule could start a
// comparison bar of some condition below 1 pixel (a negative length paints as its
// absolute value, so a step up would shorten the bar) or beyond the 32-bit range.
// A condition without a length column has the window's start-up length: fields a
// table leaves out keep what the window or an earlier condition put there, and each
// of those is checked in its own right.
void CheckStartRule(const Conditions& conditions, const StartRule& rule);

}  // namespace ponzo::session
