#pragma once
// A data file read row by row, its fields found by column: the header is read once
// and each Column resolved to its place, so the conditions table's extra columns
// may stand anywhere and no reader counts fields. Used by resume and by ponzo-report.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/columns.h"
#include "data/csv.h"
#include "data/record.h"

namespace ponzo::data {

// A fault of a data file: Line() is its 1-based line, 0 for the file as a whole.
class FormatError : public std::runtime_error {
public:
    FormatError(long line, const std::string& problem) : std::runtime_error(problem), line_(line) {}
    long Line() const { return line_; }

private:
    long line_;
};

class RowReader {
public:
    // Reads the header: each of the fixed columns exactly once, in any order, and any
    // other name as an extra column. Raises FormatError.
    explicit RowReader(CsvReader::Source source);

    const std::vector<std::string>& Header() const { return header_; }
    // The columns that are none of the fixed ones (the conditions table's), in file order.
    const std::vector<std::string>& ExtraColumns() const { return extraColumns_; }

    // Moves to the next row; false at the end. Raises FormatError for a row that is
    // not CSV or whose field count is not the header's.
    bool Next();

    // The current row's field of a column, valid until the next call of Next().
    std::string_view operator[](Column column) const { return (*fields_)[index_[Index(column)]]; }
    // Its field of the e-th extra column.
    std::string_view Extra(std::size_t e) const { return (*fields_)[extraIndex_[e]]; }
    // The line the current row starts on.
    long Line() const { return csv_.Line(); }

    // The line of a last row dropped because it lacks its line end (0: none), and the
    // bytes before it.
    long CutShortLine() const { return csv_.CutShortLine(); }
    std::size_t CompleteBytes() const { return csv_.CompleteBytes(); }

private:
    CsvReader csv_;
    const std::vector<std::string_view>* fields_ = nullptr;
    std::vector<std::string> header_;
    std::array<std::size_t, kColumnCount> index_{};
    std::vector<std::size_t> extraIndex_;
    std::vector<std::string> extraColumns_;
};

// The current row as the writer's record, every field checked as the writer makes
// it: integers in their ranges, the errors the settings minus the length, revealed 0
// or 1, a known ended_by. The parameters are the texts as written. Raises FormatError.
TrialRecord ReadRecord(const RowReader& row);

// A whole decimal integer as the writer writes it ("-12", "0"); nothing else. Up to
// 18 digits: every such number fits, and no recorded value comes near. Inline, as a
// data file holds a dozen of them per row.
inline std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace ponzo::data
