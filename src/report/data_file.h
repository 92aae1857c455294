#pragma once
// A session's data file as the report reads it, row by row, on the data layer's
// row reader: the columns are found by their header names, so the conditions
// table's extra columns may sit anywhere among them.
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

// One trial; the texts are views into the reader's buffer, valid until its next row.
struct Trial {
    long line = 0;
    std::string_view participant, condition;
    std::array<std::string_view, kFieldParameterCount> parameters;  // in kParameters order
    std::vector<std::string_view> extras;  // as DataFileReader::ExtraColumns()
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
    explicit DataFileReader(data::CsvReader::Source source) : rows_(std::move(source)) {}

    // The conditions table's columns copied into the file, in file order.
    const std::vector<std::string>& ExtraColumns() const { return rows_.ExtraColumns(); }

    // The next trial; false at the end. Raises InputError for a row that does not parse.
    bool Next(Trial& trial);

    // The line of a last row dropped because it lacks its line end (0: none).
    long CutShortLine() const { return rows_.CutShortLine(); }

private:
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
// InputError naming it.
SessionFacts ReadSessionFacts(const std::filesystem::path& dataFile);

// A file name as the recorder makes them: PARTICIPANT_sSESSION_YYYYMMDD_HHMMSS.csv
bool LooksLikeDataFileName(std::string_view name);

}  // namespace ponzo::report
