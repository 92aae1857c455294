#pragma once
// A session's data file, read row by row: the columns are found by their header
// names, so the conditions table's extra columns may sit anywhere among them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/csv.h"

namespace ponzo::report {

// The stimulus parameters as columns, in the data file's order.
inline constexpr std::array<std::string_view, 7> kParameterColumns{
    "kind", "diameter", "inducer_grey", "background_grey", "length", "upper_row", "lower_row"};
inline constexpr std::size_t kLengthParameter = 4;

enum class Bar { Upper, Lower };
inline constexpr std::array<Bar, 2> kBars{Bar::Upper, Bar::Lower};
std::string_view BarName(Bar bar);  // "upper", "lower"

enum class EndedBy { Button, Background, Kind, Closed };

// A fault of the input: Line() is the 1-based line of the file, 0 for the file as a whole.
class InputError : public std::runtime_error {
public:
    InputError(long line, const std::string& problem) : std::runtime_error(problem), line_(line) {}
    long Line() const { return line_; }

private:
    long line_;
};

// One trial; the texts are views into the reader's buffer, valid until its next row.
struct Trial {
    long line = 0;
    std::string_view participant, condition;
    std::array<std::string_view, 7> parameters;  // as kParameterColumns
    std::vector<std::string_view> extras;        // as DataFileReader::ExtraColumns()
    // False only for a row recorded by hand whose length field held no integer:
    // it has no error to summarise.
    bool hasLength = true;
    std::int64_t length = 0;
    std::array<std::int64_t, 2> setting{};  // upper, lower
    std::array<std::int64_t, 2> error{};    // setting - length
    EndedBy endedBy = EndedBy::Button;
};

class DataFileReader {
public:
    // Reads and checks the header. Raises InputError.
    explicit DataFileReader(CsvReader::Source source);

    // The conditions table's columns copied into the file, in file order.
    const std::vector<std::string>& ExtraColumns() const { return extraColumns_; }

    // The next trial; false at the end. Raises InputError for a row that does not parse.
    bool Next(Trial& trial);

    // The line of a last row dropped because it lacks its line end (0: none).
    long CutShortLine() const { return csv_.CutShortLine(); }

private:
    CsvReader csv_;
    std::size_t columnCount_ = 0;
    std::vector<std::size_t> known_;  // field index of each known column, as kKnownColumns
    std::vector<std::size_t> extraIndex_;
    std::vector<std::string> extraColumns_;
};

// The facts of a session's JSON file that a report uses.
struct SessionFacts {
    bool found = false;                  // the JSON file exists
    std::optional<double> pixelPitchMm;  // the size of one device pixel
    std::string tableName, tableSha256;  // empty when recording by hand
};

// The JSON beside a data file (same name, .json). A missing file gives found=false;
// one that is not a ponzo session's raises InputError.
SessionFacts ReadSessionFacts(const std::filesystem::path& dataFile);

// A file name as the recorder makes them: PARTICIPANT_sSESSION_YYYYMMDD_HHMMSS.csv
bool LooksLikeDataFileName(std::string_view name);

// Parses a whole decimal integer as the recorder writes it ("-12", "0"); nothing else.
// Up to 18 digits: every such number fits, and no recorded value comes near. Inline,
// as a data file holds a dozen of them per row.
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

}  // namespace ponzo::report
