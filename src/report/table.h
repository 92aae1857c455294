#pragma once
// The summary as text: a terminal table whose columns line up (Japanese names
// included) and the tidy summary.csv.
#include <string>
#include <string_view>
#include <vector>

#include "report/summary.h"

namespace ponzo::report {

// Columns a text takes on a terminal: East Asian wide and full-width characters
// take two, combining marks none, everything else one. Text that is no UTF-8 counts
// one column per byte.
std::size_t DisplayWidth(std::string_view utf8);

// The lines above the table: files, trials, what was left out, the units' sources.
std::string FormatPreamble(const Summary& summary);

// The table's cells, one line per participant, condition and bar, and the pooled
// lines; shared by the terminal and the window.
struct TableCells {
    std::vector<std::string> titles;
    std::vector<bool> rightAligned;
    std::vector<std::vector<std::string>> rows;
};
TableCells MakeTable(const Summary& summary);

// The forced-choice lines: each track's fit, the adjustment's error beside it.
TableCells MakeChoiceTable(const Summary& summary);

// The table for a terminal, columns padded by display width: the adjustment's
// lines, then the forced-choice lines when there are any.
std::string FormatTable(const Summary& summary);

// summary.csv: a header, then one row per line of the table.
std::string SummaryCsv(const Summary& summary);

// A value for the table: fixed decimals, a sign when `sign`, n/a when NaN (ASCII, so
// terminals that draw ambiguous-width dashes double still line the table up).
std::string FormatNumber(double value, int decimals, bool sign = false);

}  // namespace ponzo::report
