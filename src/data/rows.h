#pragma once
// A data file read row by row, its fields found by column: the header is read once
// and each Column resolved to its place, so the conditions table's extra columns
// may stand anywhere and no reader counts fields. Used by resume and by ponzo-report,
// which also reads ponzo online's rows from the data jsPsych saves.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/columns.h"
#include "data/csv.h"
#include "data/online.h"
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
    // Gives the file from its start; called twice for jsPsych's saved data.
    using Opener = std::function<CsvReader::Source()>;

    // Reads a session's data file. Its header names each of the fixed columns exactly
    // once, in any order, and any other name as an extra column. Raises FormatError,
    // also for jsPsych's saved data.
    explicit RowReader(CsvReader::Source source);
    // Reads a session's data file or jsPsych's saved data of ponzo online (IsJsPsych()).
    // jsPsych's is read once through here to tell the conditions table's columns from
    // jsPsych's and other plugins': an extra column is one that is none of the data
    // file's, the browser's (online.h) or jsPsych's own, that some ponzo row fills and
    // every other plugin's row leaves empty. Raises FormatError.
    explicit RowReader(const Opener& open);
    // The same, taking forced-choice files too (IsChoice()): a session's, whose header
    // is the choice columns', and jsPsych's data whose ponzo rows have the choice
    // columns and not the adjustment's. In jsPsych's data with both kinds' columns,
    // a forced-choice row among adjustment rows raises FormatError: one file, one
    // procedure. An adjustment file reads as with the constructor above.
    struct TakeChoice {};
    RowReader(const Opener& open, TakeChoice);

    bool IsJsPsych() const { return jsPsych_; }
    // A forced-choice file: its rows have the leading, extra, parameter and choice
    // columns, and no adjustment results (the Column ones from kFirstResultColumn).
    bool IsChoice() const { return choice_; }
    const std::vector<std::string>& Header() const { return header_; }
    // The columns that are none of the fixed ones (the conditions table's), in file order.
    const std::vector<std::string>& ExtraColumns() const { return extraColumns_; }

    // Moves to the next row; false at the end. Raises FormatError for a row that is
    // not CSV or whose field count is not the header's. In jsPsych's saved data only
    // ponzo's rows count: other plugins' rows are skipped (SkippedRows()), and a line
    // that is a header of jsPsych's again (files joined end to end) starts a part with
    // its own columns.
    bool Next();

    // The current row's field of a column, valid until the next call of Next().
    std::string_view operator[](Column column) const { return (*fields_)[layout_.index[Index(column)]]; }
    // A forced-choice file's field of a choice column.
    std::string_view operator[](ChoiceColumn column) const { return FieldAt(layout_.choice[Index(column)]); }
    // Its browser's figure; empty where the file has no such column (a session's file).
    std::string_view operator[](BrowserColumn column) const {
        return FieldAt(layout_.browser[static_cast<std::size_t>(column)]);
    }
    // Its field for the host (online.h); empty where the file has none.
    std::string_view operator[](HostColumn column) const { return FieldAt(layout_.host[static_cast<std::size_t>(column)]); }
    // Its field of the e-th extra column; empty in a part of jsPsych's data without it.
    std::string_view Extra(std::size_t e) const { return FieldAt(layout_.extra[e]); }
    // Whether the current part of jsPsych's data has the e-th extra column at all.
    bool HasExtra(std::size_t e) const { return layout_.extra[e] != kMissing; }
    // The line the current row starts on.
    long Line() const { return csv_.Line(); }
    // Rows of jsPsych's other plugins passed over so far.
    long SkippedRows() const { return skipped_; }

    // The line of a last row dropped because it lacks its line end (0: none), and the
    // bytes before it.
    long CutShortLine() const { return csv_.CutShortLine(); }
    std::size_t CompleteBytes() const { return csv_.CompleteBytes(); }

private:
    static constexpr std::size_t kMissing = SIZE_MAX;
    // Where a header puts each column.
    struct Layout {
        std::size_t fields = 0;
        std::array<std::size_t, kColumnCount> index{};
        std::array<std::size_t, kBrowserColumnCount> browser{};
        std::array<std::size_t, kHostColumnCount> host{};
        std::array<std::size_t, kChoiceColumnCount> choice{};
        std::vector<std::size_t> extra;  // per ExtraColumns()
        std::size_t trialType = kMissing;
        std::string_view missing;  // a fixed column the header lacks
        long line = 0;
    };

    void Start(const Opener* open, bool takeChoice);
    bool IsOwnName(std::string_view name) const;
    Layout MakeLayout(const std::vector<std::string_view>& names, long line) const;
    void FindExtraColumns();  // jsPsych's: reads the rest of the file
    std::string_view FieldAt(std::size_t i) const { return i == kMissing ? std::string_view() : (*fields_)[i]; }

    CsvReader csv_;
    const std::vector<std::string_view>* fields_ = nullptr;
    bool jsPsych_ = false;
    bool choice_ = false;
    // jsPsych's data with both kinds' columns: rows are checked for their procedure.
    bool bothKinds_ = false;
    std::vector<std::string> header_;
    std::vector<std::string> extraColumns_;
    Layout layout_;
    long skipped_ = 0;
};

// The current row as the writer's record, every field checked as the writer makes
// it: integers in their ranges, the errors the settings minus the length, revealed 0
// or 1, a known ended_by. The parameters are the texts as written. Raises FormatError.
TrialRecord ReadRecord(const RowReader& row);

// A forced-choice session's data file, row by row. Its header is the one
// ChoiceDataColumns gives for the conditions table's further columns, in that order
// (a forced-choice file is only ever read against its own session), so each field
// is at its known place.
class ChoiceRowReader {
public:
    // Raises FormatError unless the header is exactly `header`.
    ChoiceRowReader(CsvReader::Source source, const std::vector<std::string>& header);

    // Moves to the next row; false at the end. Raises FormatError for a row that is
    // not CSV or whose field count is not the header's.
    bool Next();
    // The current row, every field checked as the writer makes it. Raises FormatError.
    ChoiceRecord Record() const;

    long Line() const { return csv_.Line(); }
    long CutShortLine() const { return csv_.CutShortLine(); }
    std::size_t CompleteBytes() const { return csv_.CompleteBytes(); }

private:
    CsvReader csv_;
    std::size_t fields_ = 0;
    std::size_t extras_ = 0;
};

// Whether a data file's header is a forced-choice file's (it names the choice
// columns and none of the adjustment's settings), for readers that meet both kinds.
// RowReader refuses such a file with a FormatError that says so.
bool IsChoiceHeader(const std::vector<std::string>& header);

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
