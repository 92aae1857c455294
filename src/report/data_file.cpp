/*
 * Turns the rows of a data file into checked trials, reads the facts of the session file beside it
 * and decides which files a folder's report takes. Both forms of Next advance the row reader, let
 * ReadFacts fill what the two procedures share, then parse their own columns. The first cell that
 * breaks a rule raises an InputError with the row's line, so a trial may be used only after Next
 * has returned true. Its texts are views that the following call of Next ends. The file checks
 * look at the name or the header line and do not read the trials.
 */
#include "report/data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/error_text.h"
#include "platform/files.h"
#include "data/session_json.h"

namespace ponzo::report {
namespace {

using data::Column;

// Columns whose every value is an integer, rows recorded by hand included.
constexpr std::array<Column, 8> kIntegerColumns{Column::Session,    Column::Trial,      Column::Repetition,
                                                Column::UpperStart, Column::LowerStart, Column::UpperSteps,
                                                Column::LowerSteps, Column::DurationMs};

std::string Name(Column column) { return std::string(data::NameOf(column)); }

// A measure of the page: empty (or jsPsych's null) where it measured none.
std::optional<double> Measure(const data::RowReader& row, data::BrowserColumn column) {
    const std::string_view text = row[column];
    // An empty cell and the word null both mean not measured, which is no error; other text must
    // be a number.
    if (text.empty() || text == "null") return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "0.25mm"
    // and "0,25" are refused. It also accepts "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        throw InputError(row.Line(), "the " + std::string(data::NameOf(column)) + " " + Quoted(text) +
                                         " is no positive number");
    return value;
}

// Far beyond any session's file; a mistaken /dev/zero does not eat memory.
constexpr std::size_t kMaxJsonBytes = 256 * 1024 * 1024;

// The first line of a CSV file, or nothing when it is none (not CSV, not readable).
std::optional<std::vector<std::string>> CsvHeader(const std::filesystem::path& file) {
    const platform::OpenFile fd(platform::OpenToRead(platform::Utf8FromPath(file)));
    if (!fd.IsOpen()) return std::nullopt;
    try {
        data::CsvReader csv(platform::ReadingSource(fd.Get()));
        // Copies the fields, since the reader's views do not outlive the reader. An empty file
        // falls through to nullopt.
        if (csv.Next()) return std::vector<std::string>(csv.Fields().begin(), csv.Fields().end());
    } catch (const std::exception&) {
        // Not CSV: whoever reads the file says so.
    }
    return std::nullopt;
}

// False also when the file cannot be opened or its first record is not CSV.
bool IsJsPsychData(const std::filesystem::path& file) {
    const auto header = CsvHeader(file);
    return header && data::IsJsPsychHeader(std::vector<std::string_view>(header->begin(), header->end()));
}

}  // namespace

std::string_view BarName(Bar bar) { return bar == Bar::Upper ? "upper" : "lower"; }

std::string_view CellAsSent(std::string_view cell) {
    // "'=1+2" becomes "=1+2" and "''=x" becomes "'=x", while "'tis" stays whole because t is not
    // in the set. A lone apostrophe is too short to be a mark and stays as well.
    if (cell.size() >= 2 && cell[0] == '\'' && std::string_view("=+-@\t\r'").find(cell[1]) != std::string_view::npos)
        cell.remove_prefix(1);
    return cell;
}

// Needs a current row, so both forms of Next call it after rows_.Next() has returned true. It
// stores views, not copies.
void DataFileReader::ReadFacts(RowFacts& trial) {
    const data::RowReader& row = rows_;
    const long line = row.Line();
    // Only jsPsych's data come through an endpoint that marks formula cells; a
    // session's file holds every text as typed.
    const auto text = [&](std::string_view cell) { return rows_.IsJsPsych() ? CellAsSent(cell) : cell; };
    trial.line = line;
    trial.participant = text(row[Column::Participant]);
    trial.condition = text(row[Column::Condition]);
    // Tested after the mark is taken off, on the text that the report will show.
    if (trial.participant.empty()) throw InputError(line, "an empty participant");
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        trial.parameters[p] = text(row[data::ColumnOf(static_cast<Parameter>(p))]);
    // Callers may pass the same trial for row after row; without clearing, the extras of earlier
    // rows would pile up.
    trial.extras.clear();
    trial.extrasGiven.clear();
    for (std::size_t e = 0; e < row.ExtraColumns().size(); ++e) {
        trial.extras.push_back(text(row.Extra(e)));
        trial.extrasGiven.push_back(row.HasExtra(e));
    }
    trial.pixelPitchMm = Measure(row, data::BrowserColumn::PixelPitchMm);
    trial.viewingDistanceMm = Measure(row, data::BrowserColumn::ViewingDistanceMm);
    // Only the exact word false counts against the row; an empty cell leaves it true.
    trial.shownExact = row[data::BrowserColumn::PixelsExact] != "false";
    trial.sessionId = row[data::HostColumn::SessionId];
    trial.trialNumber = row[Column::Trial];
    trial.attempt = row[data::HostColumn::Attempt];
}

// At the end of the file the trial is left untouched. Columns the report does not use are checked
// as well, so a damaged row stops the reading rather than passing with half its cells wrong.
bool DataFileReader::Next(Trial& trial) {
    if (!rows_.Next()) return false;
    const data::RowReader& row = rows_;
    const long line = row.Line();
    auto integer = [&](Column k) {
        const auto value = ParseDecimal(row[k]);
        if (!value) throw InputError(line, "the " + Name(k) + " " + Quoted(row[k]) + " is no integer");
        return *value;
    };
    ReadFacts(trial);
    // Called for the check alone: these values are not kept in the trial.
    for (const Column k : kIntegerColumns) integer(k);
    trial.setting = {integer(Column::UpperSetting), integer(Column::LowerSetting)};
    // An empty condition marks a row recorded by hand. If its length is, say, "abc", hasLength
    // becomes false and the error columns are not read. In a reused trial length and error then
    // still hold an earlier row's values, so test hasLength before using them.
    const auto length = ParseDecimal(row[Column::Length]);
    // By hand, a field that held no integer is kept as typed; a table's rows always hold integers.
    if (!length && !trial.condition.empty())
        throw InputError(line, "the " + Name(Column::Length) + " " + Quoted(row[Column::Length]) + " is no integer");
    trial.hasLength = length.has_value();
    if (length) {
        trial.length = *length;
        // The errors are recomputed from the settings: with a length of 200 and an upper setting
        // of 212 the upper error must be 12. A cell edited by itself is caught here.
        for (const std::size_t b : {0u, 1u}) {
            const Column column = b == 0 ? Column::UpperError : Column::LowerError;
            trial.error[b] = integer(column);
            if (trial.error[b] != trial.setting[b] - trial.length)
                throw InputError(line, "the " + Name(column) + " " + std::to_string(trial.error[b]) +
                                           " is not the setting minus the length (" +
                                           std::to_string(trial.setting[b] - trial.length) + ")");
        }
    }
    const auto ended = data::ParseEndedBy(row[Column::EndedBy]);
    if (!ended)
        throw InputError(line, "the " + Name(Column::EndedBy) + " " + Quoted(row[Column::EndedBy]) + " is none of " +
                                   data::EndedByNames());
    trial.endedBy = *ended;
    // Revealed and the local time below are checked but not stored.
    const auto revealed = integer(Column::Revealed);
    if (revealed != 0 && revealed != 1)
        throw InputError(line, "the " + Name(Column::Revealed) + " " + Quoted(row[Column::Revealed]) +
                                   " is neither 0 nor 1");
    if (row[Column::LocalTime].empty()) throw InputError(line, "an empty " + Name(Column::LocalTime));
    return true;
}

// Follows the same path as the adjustment form, but a length that is no integer is an error here
// even when the condition is empty.
bool DataFileReader::Next(ChoiceTrial& trial) {
    if (!rows_.Next()) return false;
    const data::RowReader& row = rows_;
    const long line = row.Line();
    const auto integer = [&](std::string_view name, std::string_view cell) {
        const auto value = ParseDecimal(cell);
        if (!value) throw InputError(line, "the " + std::string(name) + " " + Quoted(cell) + " is no integer");
        return *value;
    };
    using data::ChoiceColumn;
    // Maps a cell of two allowed words to a bool, true for the first. Another spelling raises an
    // error instead of counting as the second word, which would turn a typing slip into a "lower"
    // or "shorter".
    const auto word = [&](ChoiceColumn column, std::string_view yes, std::string_view no) {
        const std::string_view cell = row[column];
        if (cell != yes && cell != no)
            throw InputError(line, "the " + std::string(data::NameOf(column)) + " " + Quoted(cell) + " is neither " +
                                       std::string(yes) + " nor " + std::string(no));
        return cell == yes;
    };
    ReadFacts(trial);
    for (const Column k : {Column::Session, Column::Trial, Column::Repetition}) integer(data::NameOf(k), row[k]);
    // Checked for each row, because a file's header alone does not show that a later row belongs
    // to the same procedure.
    if (row[ChoiceColumn::Procedure] != data::kForcedChoiceWord)
        throw InputError(line, "the " + std::string(data::NameOf(ChoiceColumn::Procedure)) + " " +
                                   Quoted(row[ChoiceColumn::Procedure]) + " is not " +
                                   std::string(data::kForcedChoiceWord) +
                                   ": a file holds one procedure's trials");
    trial.bar = word(ChoiceColumn::Bar, data::kUpperWord, data::kLowerWord) ? Bar::Upper : Bar::Lower;
    trial.longer = word(ChoiceColumn::Answer, data::kLongerWord, data::kShorterWord);
    trial.length = integer(Name(Column::Length), row[Column::Length]);
    const std::int64_t d = integer(data::NameOf(ChoiceColumn::D), row[ChoiceColumn::D]);
    // The range is tested while d is still 64 bits wide, so the cast to int below cannot change
    // its value.
    if (d < -9999 || d > 9999)
        throw InputError(line, "the " + std::string(data::NameOf(ChoiceColumn::D)) + " " + Quoted(row[ChoiceColumn::D]) +
                                   " is beyond any raster");
    trial.d = static_cast<int>(d);
    // With a length of 200 and d of -8 the comparison must be 192. This ties the sign of d to
    // comparison minus test, on which the sign of the PSE rests.
    const std::int64_t shown = integer(data::NameOf(ChoiceColumn::ComparisonLength), row[ChoiceColumn::ComparisonLength]);
    if (shown != trial.length + d)
        throw InputError(line, "the " + std::string(data::NameOf(ChoiceColumn::ComparisonLength)) + " " +
                                   std::to_string(shown) + " is not the length plus d (" +
                                   std::to_string(trial.length + d) + ")");
    integer(data::NameOf(ChoiceColumn::ResponseMs), row[ChoiceColumn::ResponseMs]);
    if (row[ChoiceColumn::LocalTime].empty())
        throw InputError(line, "an empty " + std::string(data::NameOf(ChoiceColumn::LocalTime)));
    return true;
}

SessionFacts ReadSessionFacts(const std::filesystem::path& dataFile) {
    SessionFacts facts;
    std::filesystem::path json = dataFile;
    json.replace_extension(".json");
    // With the error code exists does not throw; a failed look-up gives false and counts as no
    // file.
    std::error_code ec;
    if (!std::filesystem::exists(json, ec)) return facts;
    // Builds the error and returns it, so that the throw stands at the place of use.
    auto fail = [&](const std::string& why) {
        return InputError(0, "its session file " + Quoted(platform::Utf8FromPath(json.filename())) + " " + why);
    };
    std::string why;
    const auto text = platform::ReadSmallFile(platform::Utf8FromPath(json), kMaxJsonBytes, why);
    if (!text) throw fail("cannot be read: " + why);
    data::SessionFile file;
    try {
        // The data file's header is looked at only if this parse fails, so a valid session file is
        // used beside jsPsych's data too.
        file = data::ReadSessionJson(*text, false);
    } catch (const data::JsonError& e) {
        // ponzo online writes no session file: beside jsPsych's data, a JSON of the
        // same name is the page's own export of the same rows, or anything else.
        if (IsJsPsychData(dataFile)) return facts;
        throw fail("is no ponzo session file: " + std::string(e.what()));
    }
    facts.found = true;
    // Without a conditions table both texts stay empty, which is how a session recorded by hand is
    // told apart.
    if (file.conditions) {
        facts.tableName = file.conditions->name;
        facts.tableSha256 = file.conditions->sha256;
    }
    facts.pixelPitchMm = file.pixelPitchMm;
    return facts;
}

bool LooksLikeDataFileName(std::string_view name) {
    // PARTICIPANT _s SESSION _YYYYMMDD_HHMMSS .csv, read from the end.
    constexpr std::string_view kTail = "_YYYYMMDD_HHMMSS.csv";
    // The shortest head has four characters, such as "P_s1". The test also keeps the substr below
    // from starting before the name.
    if (name.size() < kTail.size() + 4) return false;
    const std::string_view tail = name.substr(name.size() - kTail.size());
    for (std::size_t i = 0; i < kTail.size(); ++i) {
        const bool digit = tail[i] >= '0' && tail[i] <= '9';
        // Capital letters of the pattern stand for a digit, other characters for themselves. Only
        // the form is tested: a month of 99 passes.
        if (kTail[i] == 'Y' || kTail[i] == 'M' || kTail[i] == 'D' || kTail[i] == 'H' || kTail[i] == 'S'
                ? !digit
                : tail[i] != kTail[i])
            return false;
    }
    std::string_view head = name.substr(0, name.size() - kTail.size());
    std::size_t digits = 0;
    // For a head of "P7_s12" this counts 2 digits and leaves "P7_s", which ends in "_s" with a
    // participant before it. "_s12" leaves just "_s" and is refused for want of a participant.
    while (digits < head.size() && head[head.size() - 1 - digits] >= '0' && head[head.size() - 1 - digits] <= '9')
        ++digits;
    head.remove_suffix(digits);
    return digits > 0 && head.size() > 2 && head.substr(head.size() - 2) == "_s";
}

bool BelongsToFolderReport(const std::filesystem::path& file) {
    // A name in the recorder's form is enough and the file is not opened. A damaged session file
    // is therefore still taken, and its fault shows when it is read.
    if (LooksLikeDataFileName(platform::Utf8FromPath(file.filename()))) return true;
    if (file.extension() != ".csv") return false;
    // Not CSV, not readable, or another program's CSV: not ours.
    const auto header = CsvHeader(file);
    // The has test below looks through header, so a file without one must leave here.
    if (!header || !data::IsJsPsychHeader(std::vector<std::string_view>(header->begin(), header->end())))
        return false;
    const auto has = [&](std::string_view name) { return std::find(header->begin(), header->end(), name) != header->end(); };
    // Every column of an adjustment row, or the leading and parameter columns and
    // every column of a forced-choice row.
    if (std::all_of(data::kColumnNames.begin(), data::kColumnNames.end(), has)) return true;
    // For a forced-choice file the shared columns end just before kFirstResultColumn; the
    // adjustment's result columns after it are not asked for.
    return std::all_of(data::kColumnNames.begin(), data::kColumnNames.begin() + data::Index(data::kFirstResultColumn),
                       has) &&
           std::all_of(data::kChoiceColumns.begin(), data::kChoiceColumns.end(),
                       [&](const data::ColumnInfo& c) { return has(c.name); });
}

}  // namespace ponzo::report
