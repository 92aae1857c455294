#include "data/rows.h"

#include <algorithm>
#include <limits>

#include "core/error_text.h"

namespace ponzo::data {
namespace {

constexpr std::size_t kMissing = SIZE_MAX;

}  // namespace

RowReader::RowReader(CsvReader::Source source) : csv_(std::move(source)) {
    try {
        if (!csv_.Next()) {
            if (csv_.CutShortLine()) throw FormatError(1, "the header line is cut short: not a ponzo data file");
            throw FormatError(0, "an empty file: not a ponzo data file");
        }
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), std::string(e.what()) + ": not a ponzo data file");
    }
    const auto& fields = csv_.Fields();
    header_.assign(fields.begin(), fields.end());
    index_.fill(kMissing);
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (std::find(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(i), header_[i]) !=
            header_.begin() + static_cast<std::ptrdiff_t>(i))
            throw FormatError(1, "the column " + Quoted(header_[i]) + " appears twice");
        if (const auto column = ColumnNamed(header_[i])) {
            index_[Index(*column)] = i;
        } else {
            extraIndex_.push_back(i);
            extraColumns_.push_back(header_[i]);
        }
    }
    if (index_[Index(Column::Participant)] == kMissing && index_[Index(Column::EndedBy)] == kMissing &&
        index_[Index(Column::UpperSetting)] == kMissing)
        throw FormatError(1, "no ponzo data file: its first line names none of the columns " +
                                 std::string(NameOf(Column::Participant)) + ", " +
                                 std::string(NameOf(Column::UpperSetting)) + ", " +
                                 std::string(NameOf(Column::EndedBy)));
    for (std::size_t k = 0; k < kColumnCount; ++k)
        if (index_[k] == kMissing) throw FormatError(1, "no column " + Quoted(kColumnNames[k]));
}

bool RowReader::Next() {
    try {
        if (!csv_.Next()) return false;
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), e.what());
    }
    fields_ = &csv_.Fields();
    if (fields_->size() != header_.size())
        throw FormatError(csv_.Line(), std::to_string(fields_->size()) + " fields where the header has " +
                                           std::to_string(header_.size()));
    return true;
}

TrialRecord ReadRecord(const RowReader& row) {
    const long line = row.Line();
    const auto integer = [&](Column column, std::int64_t min, std::int64_t max) {
        const auto value = ParseDecimal(row[column]);
        if (!value || *value < min || *value > max)
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(row[column]) +
                                        " is no integer from " + std::to_string(min) + " to " +
                                        std::to_string(max));
        return *value;
    };
    constexpr std::int64_t kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
    constexpr std::int64_t k32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t k32Max = std::numeric_limits<std::int32_t>::max();
    TrialRecord r;
    r.participant = row[Column::Participant];
    r.session = static_cast<int>(integer(Column::Session, kIntMin, kIntMax));
    r.trial = static_cast<int>(integer(Column::Trial, kIntMin, kIntMax));
    r.repetition = static_cast<int>(integer(Column::Repetition, kIntMin, kIntMax));
    r.condition = row[Column::Condition];
    for (std::size_t e = 0; e < row.ExtraColumns().size(); ++e) r.extras.emplace_back(row.Extra(e));
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        r.parameters[p] = row[ColumnOf(static_cast<Parameter>(p))];
    r.upperStart = static_cast<std::int32_t>(integer(Column::UpperStart, k32Min, k32Max));
    r.lowerStart = static_cast<std::int32_t>(integer(Column::LowerStart, k32Min, k32Max));
    r.upperSetting = static_cast<std::int32_t>(integer(Column::UpperSetting, k32Min, k32Max));
    r.lowerSetting = static_cast<std::int32_t>(integer(Column::LowerSetting, k32Min, k32Max));
    const std::string& length = r.parameters[static_cast<std::size_t>(Parameter::Length)];
    for (const auto& [column, setting] : {std::pair{Column::UpperError, r.upperSetting},
                                          std::pair{Column::LowerError, r.lowerSetting}})
        if (row[column] != ErrorText(setting, length))
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(row[column]) +
                                        " is not the setting minus the length");
    r.upperSteps = static_cast<int>(integer(Column::UpperSteps, kIntMin, kIntMax));
    r.lowerSteps = static_cast<int>(integer(Column::LowerSteps, kIntMin, kIntMax));
    r.revealed = integer(Column::Revealed, 0, 1) == 1;
    r.durationMs = integer(Column::DurationMs, -999999999999999999, 999999999999999999);
    const auto ended = ParseEndedBy(row[Column::EndedBy]);
    if (!ended)
        throw FormatError(line, "the " + std::string(NameOf(Column::EndedBy)) + " " + Quoted(row[Column::EndedBy]) +
                                    " is none of " + EndedByNames());
    r.endedBy = *ended;
    r.localTime = row[Column::LocalTime];
    return r;
}

}  // namespace ponzo::data
