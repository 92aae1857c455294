#pragma once
// A data file as the report reads it, row by row, on the data layer's row reader:
// a session's, or the data that jsPsych saves of ponzo online (its ponzo rows hold
// the same columns, and the page's measures of the screen and the seat). The columns
// are found by their header names, so the conditions table's extra columns may sit
// anywhere among them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "data/rows.h"

namespace ponzo::report {

enum class Bar { Upper, Lower };
inline constexpr std::array<Bar, 2> kBars{Bar::Upper, Bar::Lower};
std::string_view BarName(Bar bar);  // "upper", "lower"

using data::EndedBy;
using data::ParseDecimal;
// A fault of the input: Line() is the 1-based line of the file, 0 for the file as a whole.
using InputError = data::FormatError;

// The value of a parameter in a trial's or a condition's parameters.
template <typename Texts>
constexpr auto& ParameterIn(Texts& texts, Parameter p) {
    return texts[static_cast<std::size_t>(p)];
}

// What every row says of who, which condition and its screen, whatever the
// procedure; the texts are views into the reader's buffer, valid until its next row.
struct RowFacts {
    long line = 0;
    std::string_view participant, condition;
    std::array<std::string_view, kFieldParameterCount> parameters;  // in kParameters order
    std::vector<std::string_view> extras;  // as DataFileReader::ExtraColumns()
    // Whether the row's part of the file has each extra column: rows of one session
    // may come under headers of their own with a column more (ponzo online's endpoint).
    std::vector<bool> extrasGiven;
    // What the page measured for this row (ponzo online): the size of one device
    // pixel and the viewing distance, in millimetres.
    std::optional<double> pixelPitchMm, viewingDistanceMm;
    // False when the page says some frame of the trial did not show one raster pixel
    // on one device pixel.
    bool shownExact = true;
    // With the participant, the row's key for its host (ponzo online): the
    // session's identity, the trial's number and its attempt. sessionId and attempt
    // are empty in a session's file and in older pages' data.
    std::string_view sessionId, trialNumber, attempt;
};

// One adjustment trial.
struct Trial : RowFacts {
    // False only for a row recorded by hand whose length field held no integer:
    // it has no error to summarise.
    bool hasLength = true;
    std::int64_t length = 0;
    std::array<std::int64_t, 2> setting{};  // upper, lower
    std::array<std::int64_t, 2> error{};    // setting - length
    EndedBy endedBy = EndedBy::Button;
};

// One answered forced-choice trial.
struct ChoiceTrial : RowFacts {
    std::int64_t length = 0;  // the test bars'
    Bar bar = Bar::Upper;     // the bar pair asked about
    int d = 0;                // comparison - test length, pixels
    bool longer = false;      // the answer
};

class DataFileReader {
public:
    // Reads and checks the header; `open` gives the file from its start (jsPsych's
    // data are read twice). Raises InputError.
    explicit DataFileReader(const data::RowReader::Opener& open) : rows_(open) {}
    // The same, taking forced-choice files too (IsChoice()).
    struct TakeChoice {};
    DataFileReader(const data::RowReader::Opener& open, TakeChoice)
        : rows_(open, data::RowReader::TakeChoice{}) {}

    // A forced-choice file: read it with Next(ChoiceTrial&).
    bool IsChoice() const { return rows_.IsChoice(); }

    // Data saved by jsPsych: only ponzo's rows are trials.
    bool IsJsPsych() const { return rows_.IsJsPsych(); }
    // Rows of jsPsych's other plugins passed over so far.
    long SkippedRows() const { return rows_.SkippedRows(); }

    // The conditions table's columns copied into the file, in file order.
    const std::vector<std::string>& ExtraColumns() const { return rows_.ExtraColumns(); }

    // The next trial; false at the end. Raises InputError for a row that does not parse.
    bool Next(Trial& trial);
    // The next answer of a forced-choice file; false at the end. Raises InputError
    // for a row that does not parse, or whose comparison length is not the test
    // length plus d.
    bool Next(ChoiceTrial& trial);

    // The line of a last row dropped because it lacks its line end (0: none).
    long CutShortLine() const { return rows_.CutShortLine(); }

private:
    // The facts every row has; raises InputError.
    void ReadFacts(RowFacts& facts);
    data::RowReader rows_;
};

// The facts of a session's JSON file that a report uses.
struct SessionFacts {
    bool found = false;                  // the JSON file exists
    std::optional<double> pixelPitchMm;  // the size of one device pixel
    std::string tableName, tableSha256;  // empty when recording by hand
};

// The JSON beside a data file (same name, .json), read by the data layer's reader. A
// missing file gives found=false; one that is not a ponzo session's raises
// InputError naming it, except beside jsPsych's data, where it is left alone.
SessionFacts ReadSessionFacts(const std::filesystem::path& dataFile);

// A text cell of jsPsych's data as it was sent: ponzo online's endpoint writes a text
// that a spreadsheet would run as a formula (= + - @, a tab or CR first, not a plain
// number) with a leading apostrophe, and one that starts with an apostrophe before
// such a character with one more; exactly one comes off here.
std::string_view CellAsSent(std::string_view cell);

// A file name as the recorder makes them: PARTICIPANT_sSESSION_YYYYMMDD_HHMMSS.csv
bool LooksLikeDataFileName(std::string_view name);

// Whether a folder's report takes a file: a name as the recorder makes them, or a
// .csv file whose first line is a header of jsPsych's with ponzo's columns (an
// adjustment trial's or a forced-choice trial's), whatever its name (as a host or a
// participant's browser names the saved data).
bool BelongsToFolderReport(const std::filesystem::path& file);

}  // namespace ponzo::report
