// A data file's bytes read by ponzo-report, beside the data layer's own reading of
// the same rows: no crash; a refusal gives a message and the line at fault; every
// trial the report takes holds the row's texts and errors that are the settings
// minus the length; a row a session could have written is taken, and read by both
// gives both the same values; and a row the data layer reads, written again by the
// writer, reads back the same (its parameters as the writer writes them). The
// data that jsPsych saves of ponzo online are read the same way, their ponzo rows only.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/convert.h"
#include "data/columns.h"
#include "data/record.h"
#include "data/rows.h"
#include "report/data_file.h"
#include "fuzz_check.h"

namespace {

using ponzo::fuzz::Fail;
using ponzo::Parameter;
using ponzo::data::Column;
using ponzo::data::FormatError;
using ponzo::data::RowReader;
using ponzo::data::TrialRecord;

std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void CheckRefusal(const FormatError& e, std::string_view text) {
    if (std::string_view(e.what()).empty()) Fail("a refusal without a message", text);
    // Only a file with no line at all is refused as a whole.
    if (e.Line() == 0 ? !text.empty() : e.Line() < 0 || static_cast<std::size_t>(e.Line()) > LineCount(text))
        Fail("a refusal at a line the file does not have", e.what());
}

// Whether the writer writes exactly these fields for the record.
bool WrittenSo(const TrialRecord& record, const RowReader& row) {
    const auto fields = ponzo::data::RowFields(record);
    const auto header = ponzo::data::DataColumns(row.ExtraColumns());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto column = ponzo::data::ColumnNamed(header[i]);
        const std::string_view inFile = column ? row[*column] : row.Extra(i - ponzo::data::Index(Column::Condition) - 1);
        if (fields[i] != inFile) return false;
    }
    return true;
}

// Whether a session could have written the record: it always has a participant and
// a time, and with a table (a condition) every parameter is an integer.
bool SessionWrites(const TrialRecord& record) {
    if (record.participant.empty() || record.localTime.empty()) return false;
    if (record.condition.empty()) return true;
    return std::all_of(record.parameters.begin(), record.parameters.end(),
                       [](const std::string& text) { return ponzo::TryParseInteger(text).has_value(); });
}

// Whether the page could have written the row's measures: none, or sizes.
bool PageWrites(const RowReader& row) {
    for (const auto column : {ponzo::data::BrowserColumn::PixelPitchMm, ponzo::data::BrowserColumn::ViewingDistanceMm}) {
        const std::string_view text = row[column];
        if (text.empty() || text == "null") continue;
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) return false;
    }
    return true;
}

// The record written by the writer under its header, read back by the data layer.
void CheckWrittenAgain(const TrialRecord& record, const std::vector<std::string>& extraColumns) {
    const std::string file = ponzo::data::CsvLine(ponzo::data::DataColumns(extraColumns)) + ponzo::data::RowLine(record);
    TrialRecord expected = record;
    for (std::string& text : expected.parameters) text = ponzo::data::ParameterValueText(text);
    try {
        RowReader again(ponzo::data::TextSource(file));
        if (!again.Next()) Fail("a written row is not read back", file);
        if (ponzo::data::ReadRecord(again) != expected) Fail("a written row reads back otherwise", file);
        if (again.Next()) Fail("a written row reads back as more than one", file);
    } catch (const FormatError& e) {
        std::fprintf(stderr, "line %ld: %s\n", e.Line(), e.what());
        Fail("a written row is refused", file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Both read the file from its start as often as they ask (twice for jsPsych's data).
    const RowReader::Opener open = [text] { return ponzo::data::TextSource(text); };
    std::optional<ponzo::report::DataFileReader> reader;
    std::optional<RowReader> rows;
    try {
        reader.emplace(open);
    } catch (const FormatError& e) {
        CheckRefusal(e, text);
        return 0;
    }
    try {
        rows.emplace(open);
    } catch (const FormatError& e) {
        Fail("a header the report takes and the data layer refuses", e.what());
    }

    long previousLine = 0;
    for (;;) {
        ponzo::report::Trial trial;
        bool taken;
        try {
            taken = reader->Next(trial);
        } catch (const FormatError& e) {
            CheckRefusal(e, text);
            // Never a row the session's writer could have written.
            try {
                if (rows->Next() && rows->Line() == e.Line()) {
                    const TrialRecord record = ponzo::data::ReadRecord(*rows);
                    if (WrittenSo(record, *rows) && SessionWrites(record) && PageWrites(*rows))
                        Fail("the report refuses a row the writer writes", e.what());
                }
            } catch (const FormatError&) {
            }
            return 0;
        }
        const bool read = rows->Next();
        if (taken != read) Fail("the report and the data layer see another number of rows", text);
        if (!taken) break;
        const RowReader& row = *rows;
        if (trial.line != row.Line() || trial.line <= previousLine) Fail("a trial at another line", text);
        previousLine = trial.line;

        if (trial.participant != row[Column::Participant] || trial.condition != row[Column::Condition])
            Fail("a trial with other texts than its row", text);
        for (std::size_t p = 0; p < trial.parameters.size(); ++p)
            if (trial.parameters[p] != row[ponzo::data::ColumnOf(static_cast<Parameter>(p))])
                Fail("a trial with other parameters than its row", text);
        if (trial.extras.size() != row.ExtraColumns().size()) Fail("a trial without all its extra columns", text);
        if (trial.participant.empty()) Fail("a trial without a participant", text);
        if (!trial.hasLength && !trial.condition.empty()) Fail("a table's trial without a length", text);
        if (trial.hasLength)
            for (const std::size_t b : {0u, 1u})
                if (trial.error[b] != trial.setting[b] - trial.length) Fail("an error that is not setting - length", text);

        std::optional<TrialRecord> record;
        try {
            record = ponzo::data::ReadRecord(row);
        } catch (const FormatError& e) {
            if (e.Line() != row.Line()) Fail("a row refused at another line", e.what());
        }
        if (!record) continue;
        CheckWrittenAgain(*record, row.ExtraColumns());
        if (!WrittenSo(*record, row)) continue;
        // Both readers of the writer's row agree on what the trial was.
        if (record->participant != trial.participant || record->condition != trial.condition ||
            record->upperSetting != trial.setting[0] || record->lowerSetting != trial.setting[1] ||
            record->endedBy != trial.endedBy)
            Fail("the report and the data layer read a written row otherwise", text);
        const std::string upperError(row[Column::UpperError]);
        if (trial.hasLength != !upperError.empty() || (trial.hasLength && std::to_string(trial.error[0]) != upperError))
            Fail("the report reads another error than the writer wrote", text);
    }
    return 0;
}
